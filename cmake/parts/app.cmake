# The player program. main() stays thin; the rest of app/ is a library the tests can reach.
file(GLOB LIRVO_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
list(REMOVE_ITEM LIRVO_APP_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
add_library(lirvo_app STATIC ${LIRVO_APP_SOURCES})
target_link_libraries(lirvo_app PUBLIC lirvo)

add_executable(lirvopad ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(lirvopad PRIVATE lirvo_app)

if(LIRVO_TESTS)
  add_test(NAME lirvopad_help COMMAND lirvopad --help)
  set_tests_properties(lirvopad_help PROPERTIES LABELS e2e PASS_REGULAR_EXPRESSION "--service URL")
  add_test(NAME lirvopad_bad_option COMMAND lirvopad --network moon)
  set_tests_properties(lirvopad_bad_option PROPERTIES LABELS e2e WILL_FAIL TRUE)
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

# Shared test helpers (fakes, the service launcher, fixtures).
file(GLOB_RECURSE LIRVO_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(lirvo_test_support STATIC ${LIRVO_TEST_SUPPORT} ${CMAKE_SOURCE_DIR}/tests/support/main.cpp)
target_include_directories(lirvo_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lirvo_test_support PUBLIC lirvo GTest::gtest GTest::gmock)
if(TARGET lirvo_service_lib)
  target_link_libraries(lirvo_test_support PUBLIC lirvo_service_lib)
endif()

# One executable per area, labelled with the area so `ctest -L player` runs one.
set(LIRVO_TEST_AREAS
  kit_core:kit/core kit_store:kit/store kit_net:kit/net kit_media:kit/media kit_ui:kit/ui
  model:model protocol:protocol player:player service:service shell:shell account:account
  playerui:playerui online:online library:library search:search voice:voice e2e:e2e)
foreach(entry ${LIRVO_TEST_AREAS})
  string(REPLACE ":" ";" pair ${entry})
  list(GET pair 0 area)
  list(GET pair 1 dir)
  file(GLOB_RECURSE area_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(area_sources)
    add_executable(test_${area} ${area_sources})
    target_link_libraries(test_${area} PRIVATE lirvo_test_support)
    # The audio tests read the generated test songs: building a test builds them first.
    add_dependencies(test_${area} audio_testdata)
    gtest_discover_tests(test_${area}
      PROPERTIES LABELS ${area} ENVIRONMENT "LIRVO_TEST_AREA=${area}"
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endforeach()

# The shell tests also reach the program's own pieces: its command line and the hand-over of
# links between runs.
if(TARGET test_shell AND TARGET lirvo_app)
  target_link_libraries(test_shell PRIVATE lirvo_app)
endif()

# The voice tests compare the G.726 coder with libspandsp's, reach the program's options and
# run the detector trace.
if(TARGET test_voice)
  target_link_libraries(test_voice PRIVATE lirvo_g726_oracle lirvo_app)
  add_dependencies(test_voice detector-trace)
  target_compile_definitions(test_voice PRIVATE LIRVO_DETECTOR_TRACE="$<TARGET_FILE:detector-trace>")
endif()

# The desktop's media controls, on a session bus of their own: dbus-run-session starts a private
# bus for the run, so no test ever publishes on the bus of the desktop it runs in.
find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/desktop/*.cpp)
add_executable(test_desktop ${DESKTOP_TEST_SOURCES})
target_link_libraries(test_desktop PRIVATE lirvo_test_support lirvo_app)
add_dependencies(test_desktop audio_testdata)
add_test(NAME desktop_media_session_bus COMMAND ${DBUS_RUN_SESSION} -- $<TARGET_FILE:test_desktop>)
set_tests_properties(desktop_media_session_bus PROPERTIES LABELS "kit_media;e2e" TIMEOUT 600)

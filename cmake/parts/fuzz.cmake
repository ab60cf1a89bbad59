# libFuzzer targets: every fuzz/fuzz_<name>.cpp becomes ${CMAKE_BINARY_DIR}/fuzz/fuzz_<name>,
# seeded from tests/fuzz/corpus/<name>/. Built only with -DFUZZ=ON and clang.
if(FUZZ)
  file(GLOB LIRVO_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
  foreach(source ${LIRVO_FUZZ_SOURCES})
    get_filename_component(target ${source} NAME_WE)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE lirvo)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
  # Well-formed frames are made the way the local service makes its replies.
  target_link_libraries(fuzz_reply PRIVATE lirvo_service_lib)
endif()

# Voice search: the record test and the detector trace, each run headless on the generated
# voice audio, and libspandsp as the tests' G.726 oracle (tests only).
add_executable(record-test ${CMAKE_SOURCE_DIR}/tools/record-test/record_test.cpp)
target_link_libraries(record-test PRIVATE lirvo)
add_executable(detector-trace ${CMAKE_SOURCE_DIR}/tools/detector-trace/detector_trace.cpp)
target_link_libraries(detector-trace PRIVATE lirvo)

pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
add_library(lirvo_g726_oracle INTERFACE)
target_link_libraries(lirvo_g726_oracle INTERFACE PkgConfig::SPANDSP)

if(LIRVO_TESTS)
  set(LIRVO_VOICE_OUT ${CMAKE_BINARY_DIR}/voice)
  file(MAKE_DIRECTORY ${LIRVO_VOICE_OUT})
  # Two seconds of the phrase, from the file played at its real pace as the microphone.
  add_test(NAME record_test
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
      $<TARGET_FILE:record-test> --mic-wav ${LIRVO_TESTAUDIO_DIR}/phrase_in_noise.wav --seconds 2
      ${LIRVO_VOICE_OUT}/recorded.wav)
  set_tests_properties(record_test PROPERTIES LABELS voice
    PASS_REGULAR_EXPRESSION "record-test: 40 buffers, 2.00 s from the WAV file")
  add_test(NAME detector_trace
    COMMAND detector-trace --mic-wav ${LIRVO_TESTAUDIO_DIR}/phrase_in_noise.wav --out ${LIRVO_VOICE_OUT}/phrase.g726)
  set_tests_properties(detector_trace PROPERTIES LABELS voice
    PASS_REGULAR_EXPRESSION "detector-trace: speech from frame [0-9]+ to frame [0-9]+")
endif()

# The local service's voice server decodes what it receives with the same oracle.
target_link_libraries(lirvo_service_lib PUBLIC lirvo_g726_oracle)

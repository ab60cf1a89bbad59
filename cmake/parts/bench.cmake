# Benchmarks: one Google Benchmark executable per area, each timing the player's path beside a
# peer doing the same work on the same input in the same process. Their inputs are made at
# build time into ${LIRVO_GEN_DIR}/bench. `./bench` builds them in Release (LIRVO_BENCH=ON,
# every input size); the test build makes only the smallest inputs and runs each benchmark once
# (label `bench`) so that they keep working.
if(NOT (LIRVO_BENCH OR LIRVO_TESTS))
  return()
endif()
find_package(benchmark REQUIRED)

set(LIRVO_BENCH_DIR ${LIRVO_GEN_DIR}/bench)
file(MAKE_DIRECTORY ${LIRVO_BENCH_DIR})
if(LIRVO_BENCH)
  set(LIRVO_BENCH_LIBRARY_SIZES 30 300 3000)
  set(LIRVO_BENCH_REPLY_ROWS 100 1000 100000)
else()
  set(LIRVO_BENCH_LIBRARY_SIZES 30)
  set(LIRVO_BENCH_REPLY_ROWS 100)
endif()

# The input maker: tagged song folders and list replies.
add_executable(bench-inputs ${CMAKE_SOURCE_DIR}/bench/inputs.cpp)
target_link_libraries(bench-inputs PRIVATE kit lirvo_service_lib)

set(_bench_inputs)
if(LIRVO_SOX AND LIRVO_LAME)
  # One tagged second of sound, copied into every folder with tags of its own; and a minute of
  # constant 128 kbit/s for the player.
  set(_seed ${LIRVO_BENCH_DIR}/seed.mp3)
  add_custom_command(OUTPUT ${_seed}
    COMMAND ${LIRVO_SOX} -n -r 44100 -c 2 -b 16 ${LIRVO_BENCH_DIR}/seed.wav synth 1 sine 330 sine 440 vol 0.5
    COMMAND ${LIRVO_LAME} --quiet -b 128 --add-id3v2 --tt Seed ${LIRVO_BENCH_DIR}/seed.wav ${_seed}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${LIRVO_BENCH_DIR}/seed.wav
    COMMENT "Making the benchmark seed song" VERBATIM)
  set(_minute ${LIRVO_BENCH_DIR}/minute.mp3)
  add_custom_command(OUTPUT ${_minute}
    COMMAND ${LIRVO_SOX} -n -r 44100 -c 2 -b 16 ${LIRVO_BENCH_DIR}/minute.wav synth 60 sine 220-880 sine 330 vol 0.5
    COMMAND ${LIRVO_LAME} --quiet -b 128 --add-id3v2 --tt Minute ${LIRVO_BENCH_DIR}/minute.wav ${_minute}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${LIRVO_BENCH_DIR}/minute.wav
    COMMENT "Making the benchmark minute song" VERBATIM)
  list(APPEND _bench_inputs ${_minute})
  foreach(n ${LIRVO_BENCH_LIBRARY_SIZES})
    set(stamp ${LIRVO_BENCH_DIR}/songs${n}/.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:bench-inputs> songs ${_seed} ${LIRVO_BENCH_DIR}/songs${n} ${n}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS bench-inputs ${_seed}
      COMMENT "Making a folder of ${n} tagged songs" VERBATIM)
    list(APPEND _bench_inputs ${stamp})
  endforeach()
endif()
foreach(n ${LIRVO_BENCH_REPLY_ROWS})
  set(reply ${LIRVO_BENCH_DIR}/list${n}.reply)
  add_custom_command(OUTPUT ${reply}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:bench-inputs> reply ${reply} ${n}
    DEPENDS bench-inputs
    COMMENT "Making a list reply of ${n} rows" VERBATIM)
  list(APPEND _bench_inputs ${reply})
endforeach()
add_custom_target(bench_inputs ALL DEPENDS ${_bench_inputs})

# A program that does nothing, linked with every library the player is linked with and made to
# load them all: what starting a process with that dependency stack costs.
add_executable(bench-empty ${CMAKE_SOURCE_DIR}/bench/empty.cpp)
target_link_libraries(bench-empty PRIVATE PkgConfig::LIRVO_DEPS)
target_link_options(bench-empty PRIVATE -Wl,--no-as-needed)

# A program that opens a window and presents one frame: the floor for the player's first screen.
pkg_check_modules(LIRVO_BENCH_SDL REQUIRED IMPORTED_TARGET sdl2)
add_executable(bench-first-frame ${CMAKE_SOURCE_DIR}/bench/first_frame.cpp)
target_link_libraries(bench-first-frame PRIVATE PkgConfig::LIRVO_BENCH_SDL)

add_library(bench_support STATIC ${CMAKE_SOURCE_DIR}/bench/BenchSupport.cpp)
target_link_libraries(bench_support PUBLIC lirvo benchmark::benchmark)
string(REPLACE ";" "," _library_sizes "${LIRVO_BENCH_LIBRARY_SIZES}")
string(REPLACE ";" "," _reply_rows "${LIRVO_BENCH_REPLY_ROWS}")
target_compile_definitions(bench_support PUBLIC LIRVO_BENCH_DIR="${LIRVO_BENCH_DIR}"
  LIRVO_BENCH_SIZES_LIBRARY="${_library_sizes}" LIRVO_BENCH_SIZES_REPLY="${_reply_rows}")

file(GLOB LIRVO_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/bench_*.cpp)
foreach(source ${LIRVO_BENCH_SOURCES})
  get_filename_component(target ${source} NAME_WE)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE bench_support)
  add_dependencies(${target} bench_inputs)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(LIRVO_TESTS)
    add_test(NAME ${target} COMMAND ${target} --smoke)
    set_tests_properties(${target} PROPERTIES LABELS bench)
  endif()
endforeach()
target_link_libraries(bench_replies PRIVATE lirvo_service_lib)
target_link_libraries(bench_startup PRIVATE lirvo_service_lib)
target_compile_definitions(bench_startup PRIVATE LIRVO_PLAYER_EXE="$<TARGET_FILE:lirvopad>"
  LIRVO_EMPTY_EXE="$<TARGET_FILE:bench-empty>" LIRVO_FIRST_FRAME_EXE="$<TARGET_FILE:bench-first-frame>")
add_dependencies(bench_startup lirvopad bench-empty bench-first-frame)
target_link_libraries(bench_stream PRIVATE lirvo_service_lib)
# Hostile pages are served from loopback; the huge picture is made as the tests make it.
target_link_libraries(bench_hostile PRIVATE lirvo_service_lib)
target_sources(bench_hostile PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/HugePicture.cpp)
target_include_directories(bench_hostile PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(bench_stream PRIVATE LIRVO_PLAYER_EXE="$<TARGET_FILE:lirvopad>")
add_dependencies(bench_stream lirvopad)
target_link_libraries(bench_peers PRIVATE lirvo_service_lib)
target_compile_definitions(bench_peers PRIVATE LIRVO_PLAYER_EXE="$<TARGET_FILE:lirvopad>")
add_dependencies(bench_peers lirvopad)
target_link_libraries(bench_screen PRIVATE lirvo_service_lib)

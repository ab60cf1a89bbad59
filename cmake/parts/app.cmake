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
  # A data folder that cannot hold data is an error (exit 2) before anything runs.
  foreach(case "device:/dev/null" "file:${CMAKE_SOURCE_DIR}/README.md" "unmakeable:/proc/lirvo-home")
    string(REPLACE ":" ";" pair "${case}")
    list(GET pair 0 kind)
    list(GET pair 1 home)
    add_test(NAME lirvopad_home_${kind}_is_refused
      COMMAND sh -c "\"$0\" --home \"$1\" --audio null; test $? -eq 2" $<TARGET_FILE:lirvopad> ${home})
    set_tests_properties(lirvopad_home_${kind}_is_refused PROPERTIES LABELS e2e)
  endforeach()
  # A screenshot tour without a window, as ./run gives it without a display, against the local
  # service, on a fresh data folder (so the first-run guide opens it); each screenshot is written
  # into <build>/<out>/shots. Every step must run: a failed step ends the run with an error. Any
  # further arguments go to the app.
  function(lirvo_tour name tour out label)
    add_test(NAME ${name}
      COMMAND sh -c "rm -rf \"$0/home\" \"$0/shots\" && exec \"$@\"" ${CMAKE_BINARY_DIR}/${out}
        ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
        ${CMAKE_SOURCE_DIR}/tools/with-local-service $<TARGET_FILE:lirvo-service>
        $<TARGET_FILE:lirvopad> --home ${CMAKE_BINARY_DIR}/${out}/home --audio null
        --tour ${CMAKE_SOURCE_DIR}/resources/tours/${tour} --shots ${CMAKE_BINARY_DIR}/${out}/shots
        ${ARGN})
    set_tests_properties(${name} PROPERTIES LABELS ${label}
      FAIL_REGULAR_EXPRESSION "tour line|cannot read the tour")
  endfunction()
  # The app as it opens (it plays a chart from the online tab).
  lirvo_tour(lirvopad_opening_tour opening.tour tour shell)
  # The online tab: the charts page, a chart's dialog with a second page, a row played.
  lirvo_tour(lirvopad_online_tour online.tour tour-online online)
  # The search tab: a keyword's songs, a hot word's list, singer tiles, a singer's albums.
  lirvo_tour(lirvopad_search_tour search.tour tour-search search)
  # Voice search: the microphone of the search tab with the generated phrase as the microphone,
  # the dialog speaking and recognizing (the voice server holds its answer back), the answer's
  # songs; then the speech the service decoded is compared with the phrase.
  set(_vt ${CMAKE_BINARY_DIR}/tour-voice)
  add_test(NAME lirvopad_voice_tour
    COMMAND sh -c "rm -rf \"$0/home\" \"$0/shots\" \"$0/speech\" && mkdir -p \"$0/speech\" && \"$@\" && LIRVO_VOICE_TOUR_DIR=\"$0/speech\" $<TARGET_FILE:test_voice> --gtest_filter=VoiceTour.*" ${_vt}
      ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen LIRVO_SERVICE_VOICE_DIR=${_vt}/speech
      ${CMAKE_SOURCE_DIR}/tools/with-local-service $<TARGET_FILE:lirvo-service> $<TARGET_FILE:lirvopad>
      --home ${_vt}/home --audio null --mic-wav ${LIRVO_GEN_DIR}/testaudio/phrase_in_noise.wav
      --tour ${CMAKE_SOURCE_DIR}/resources/tours/voice.tour --shots ${_vt}/shots)
  set_tests_properties(lirvopad_voice_tour PROPERTIES LABELS voice
    FAIL_REGULAR_EXPRESSION "tour line|cannot read the tour|FAILED|SKIPPED")
endif()

# The local-music tour: a fresh home (so no downloads) over a music folder of 32 tagged songs made
# at build time, enough for the song page's index sections.
if(LIRVO_TESTS)
  find_program(LIRVO_TOUR_SOX sox)
  find_program(LIRVO_TOUR_LAME lame)
  set(LIRVO_TOUR_MUSIC ${LIRVO_GEN_DIR}/tour-music)
  add_custom_command(OUTPUT ${LIRVO_TOUR_MUSIC}/.made
    COMMAND ${CMAKE_SOURCE_DIR}/tools/make-tour-music ${LIRVO_TOUR_SOX} ${LIRVO_TOUR_LAME} ${LIRVO_TOUR_MUSIC}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-tour-music
    COMMENT "Making the local tour's music folder"
    VERBATIM)
  add_custom_target(tour_music ALL DEPENDS ${LIRVO_TOUR_MUSIC}/.made)
  lirvo_tour(lirvopad_local_tour local.tour tour-local library --music ${LIRVO_TOUR_MUSIC})
  # The user's lists: a chart song downloaded, a list made from both sources of the song picker,
  # its tile, then deleted in edit mode.
  lirvo_tour(lirvopad_lists_tour lists.tour tour-lists library --music ${LIRVO_TOUR_MUSIC})
  # The my-music tab: a login from its form, a list opened and played from, a sync, a logout.
  lirvo_tour(lirvopad_mymusic_tour mymusic.tour tour-mymusic library)
endif()

# Music videos: FFmpeg's libraries demux, decode, scale and resample inside the kit's movie
# player; their headers stay in kit/.
pkg_check_modules(LIRVO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
target_link_libraries(kit PUBLIC PkgConfig::LIRVO_FFMPEG)

# The movie bundled with the application, made by the catalogue generator like the service's
# videos, is kept with the generated resources.
set(LIRVO_BUNDLED_MOVIE ${LIRVO_GEN_DIR}/resources/10038_p302.mp4)
add_custom_command(
  OUTPUT ${LIRVO_BUNDLED_MOVIE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LIRVO_GEN_DIR}/resources
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LIRVO_GEN_DIR}/catalogue/mv/10038_p302.mp4 ${LIRVO_BUNDLED_MOVIE}
  DEPENDS ${LIRVO_GEN_DIR}/catalogue/catalogue.json
  COMMENT "Bundling the application's movie"
  VERBATIM)
add_custom_target(lirvo_bundled_movie ALL DEPENDS ${LIRVO_BUNDLED_MOVIE})
add_dependencies(lirvo lirvo_bundled_movie)

# The online tour plays a music video for more than six seconds: its statistics then hold the
# play record.
if(TEST lirvopad_online_tour)
  set_tests_properties(lirvopad_online_tour PROPERTIES FIXTURES_SETUP online_tour)
  add_test(NAME lirvopad_online_tour_mv_record
    COMMAND sh -c "grep -a -q '^MC|' \"$0\"" ${CMAKE_BINARY_DIR}/tour-online/home/Documents/LvS.s)
  set_tests_properties(lirvopad_online_tour_mv_record PROPERTIES LABELS online FIXTURES_REQUIRED online_tour)
endif()

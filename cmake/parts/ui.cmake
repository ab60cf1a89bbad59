# The UI area: the picture generator (run at build time into the generated folder) and the
# tool that renders every shared widget to PNG.
set(LIRVO_PICTURE_DIR ${LIRVO_GEN_DIR}/pictures)
set(LIRVO_PICTURE_TABLE ${CMAKE_SOURCE_DIR}/tools/picgen/pictures.txt)

add_executable(picgen ${CMAKE_SOURCE_DIR}/tools/picgen/picgen.cpp)
target_link_libraries(picgen PRIVATE PkgConfig::LIRVO_DEPS)

add_custom_command(
  OUTPUT ${LIRVO_PICTURE_DIR}/.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LIRVO_PICTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:picgen> ${LIRVO_PICTURE_TABLE} ${LIRVO_PICTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${LIRVO_PICTURE_DIR}/.stamp
  DEPENDS picgen ${LIRVO_PICTURE_TABLE}
  COMMENT "Drawing the application's pictures"
  VERBATIM)
add_custom_target(pictures ALL DEPENDS ${LIRVO_PICTURE_DIR}/.stamp)
add_dependencies(kit pictures)

add_executable(render-widgets ${CMAKE_SOURCE_DIR}/tools/render-widgets/render_widgets.cpp)
target_link_libraries(render-widgets PRIVATE lirvo)

if(LIRVO_TESTS)
  # The renderings must keep being produced: every widget, both orientations.
  add_test(NAME render_widgets COMMAND render-widgets ${CMAKE_BINARY_DIR}/widgets)
  set_tests_properties(render_widgets PROPERTIES LABELS shell PASS_REGULAR_EXPRESSION "render-widgets: 14 pictures")
endif()

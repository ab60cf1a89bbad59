# The table of Mandarin initials behind the index letters, made at build time from ICU's zh
# alphabetic index.
add_executable(initials-gen ${CMAKE_SOURCE_DIR}/tools/initials/initials.cpp)
target_link_libraries(initials-gen PRIVATE kit)

set(LIRVO_INITIALS_SOURCE ${LIRVO_GEN_DIR}/PinyinInitials.cpp)
add_custom_command(
  OUTPUT ${LIRVO_INITIALS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:initials-gen> ${LIRVO_INITIALS_SOURCE}
  DEPENDS initials-gen
  COMMENT "Writing the table of Mandarin initials"
  VERBATIM)
target_sources(lirvo PRIVATE ${LIRVO_INITIALS_SOURCE})

# The local service: a library (tests start it in-process on a free port), its executable,
# and the demo catalogue generated once into the build tree.

add_executable(lirvo-catalogue-gen ${CMAKE_SOURCE_DIR}/service/gen/CatalogueGen.cpp)
target_link_libraries(lirvo-catalogue-gen PRIVATE kit nlohmann_json::nlohmann_json)

set(LIRVO_CATALOGUE_DIR ${LIRVO_GEN_DIR}/catalogue)
add_custom_command(
  OUTPUT ${LIRVO_CATALOGUE_DIR}/catalogue.json
  COMMAND lirvo-catalogue-gen ${LIRVO_CATALOGUE_DIR}
  DEPENDS lirvo-catalogue-gen
  COMMENT "Generating the demo catalogue (songs, covers, lyrics)"
  VERBATIM)
add_custom_target(lirvo_catalogue ALL DEPENDS ${LIRVO_CATALOGUE_DIR}/catalogue.json)

file(GLOB LIRVO_SERVICE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/service/*.cpp)
list(REMOVE_ITEM LIRVO_SERVICE_SOURCES ${CMAKE_SOURCE_DIR}/service/main.cpp)
add_library(lirvo_service_lib STATIC ${LIRVO_SERVICE_SOURCES})
target_include_directories(lirvo_service_lib PUBLIC ${CMAKE_SOURCE_DIR})
# The XML protocol reads request documents and writes gzip reply frames.
pkg_check_modules(LIRVO_XML_SERVICE REQUIRED IMPORTED_TARGET zlib tinyxml2)
target_link_libraries(lirvo_service_lib PUBLIC PkgConfig::HTTPLIB PkgConfig::LIRVO_XML_SERVICE
  nlohmann_json::nlohmann_json Threads::Threads)
target_compile_definitions(lirvo_service_lib PUBLIC LIRVO_SERVICE_DATA_DIR="${LIRVO_CATALOGUE_DIR}")
add_dependencies(lirvo_service_lib lirvo_catalogue)

add_executable(lirvo-service ${CMAKE_SOURCE_DIR}/service/main.cpp)
target_link_libraries(lirvo-service PRIVATE lirvo_service_lib)

# The service tests run the executable too.
add_compile_definitions(LIRVO_BINARY_DIR="${CMAKE_BINARY_DIR}")

# The service's XML protocol reads request documents and writes gzip reply frames.
if(TARGET lirvo_service_lib)
  pkg_check_modules(LIRVO_XML_SERVICE REQUIRED IMPORTED_TARGET zlib tinyxml2)
  target_link_libraries(lirvo_service_lib PUBLIC PkgConfig::LIRVO_XML_SERVICE)
endif()

# What the program's package carries beside the program: the READMEs in both languages and the
# licence.
install(FILES README.md README.ru.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

# Each package carries the licence in Debian's machine-readable form, made from LICENSE so that
# it is written once, and the changelog.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_notice "${license_text}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" license_terms "${license_text}")
string(REGEX REPLACE "\n+$" "" license_terms "${license_terms}")
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: cp866to1251

Files: *
Copyright: ${copyright_holders}
License: Expat
 ${license_terms}
")
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9 -n -c ${CP866TO1251_CHANGELOG} > changelog.gz
  DEPENDS ${CP866TO1251_CHANGELOG})
add_custom_target(changelog ALL DEPENDS changelog.gz)
set(development_package libcp866to1251-dev)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${development_package} COMPONENT development)

# Two Debian packages: the program with its manual page, and the library for other programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cp866to1251)
set(CPACK_PACKAGE_VERSION ${CP866TO1251_VERSION_LABEL})
set(CPACK_PACKAGE_VENDOR "cp866to1251 developers")
set(CPACK_PACKAGE_CONTACT "cp866to1251 developers <cp866to1251@example.org>")
# Each package's description starts with its own synopsis, so CPack must not put one before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME cp866to1251)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION text)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION}
Converts text from the DOS Cyrillic code page (IBM 866) to Windows-1251
byte for byte, through one fixed table: the letters move to their Windows-1251
places, box-drawing lines become | and _, corners, shades and blocks become
blanks. It reads a file or standard input and writes a file or standard output,
refuses to overwrite its own input, and reports every failed read or write.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${development_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "DOS Cyrillic (code page 866) to Windows-1251 translation library
The translation of cp866to1251 as a static C++ library: translate_byte, a
compile-time table lookup, and translate_block, which translates a buffer in
place with the fastest vector code the CPU runs. Comes with a CMake package
(find_package(cp866to1251)) and a pkg-config file (cp866to1251).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_STRIP_FILES ON)
# A cross build packages for its target, not for the machine that builds it.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_folder_modes.cmake)
include(CPack)

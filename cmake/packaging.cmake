# Debian's packages (DEB), or those of Fedora, RHEL and openSUSE (RPM): one kind per build, as
# each lays its files out its own way (the library under lib/<triplet> or lib64, the licence in
# the documentation or apart, the changelog a file or in the package's header).
set(CP866TO1251_PACKAGE_FORMAT DEB CACHE STRING "The packages cpack makes: DEB or RPM")
set_property(CACHE CP866TO1251_PACKAGE_FORMAT PROPERTY STRINGS DEB RPM)
if(NOT CP866TO1251_PACKAGE_FORMAT MATCHES "^(DEB|RPM)$")
  message(FATAL_ERROR "CP866TO1251_PACKAGE_FORMAT is ${CP866TO1251_PACKAGE_FORMAT}, not DEB or RPM")
endif()

# Two packages: the program with its manual pages, and the library for other programs.
set(CPACK_PACKAGE_NAME cp866to1251)
set(CPACK_PACKAGE_VERSION ${CP866TO1251_VERSION_LABEL})
set(CPACK_PACKAGE_VENDOR "cp866to1251 developers")
set(CPACK_PACKAGE_CONTACT "cp866to1251 developers <cp866to1251@example.org>")
set(program_description "Converts text from the DOS Cyrillic code page (IBM 866) to Windows-1251
byte for byte, through one fixed table: the letters move to their Windows-1251
places, box-drawing lines become | and _, corners, shades and blocks become
blanks. It reads a file or standard input and writes a file or standard output,
refuses to overwrite its own input, and reports every failed read or write.")
set(library_summary "DOS Cyrillic (code page 866) to Windows-1251 translation library")
set(library_description "The translation of cp866to1251 as a static C++ library: translate_byte, a
compile-time table lookup, and translate_block, which translates a buffer in
place with the fastest vector code the CPU runs. Comes with a CMake package
(find_package(cp866to1251)) and a pkg-config file (cp866to1251).")
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_folder_modes.cmake)
install(FILES README.md README.ru.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
if(CP866TO1251_PACKAGE_FORMAT STREQUAL RPM)
  include(cmake/rpm.cmake)
else()
  include(cmake/deb.cmake)
endif()
include(CPack)

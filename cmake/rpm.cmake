# The RPM packages, for Fedora, RHEL and openSUSE: `cp866to1251` and `cp866to1251-devel`, named
# as rpmbuild names them, made the same byte for byte from the same commit.
set(development_package cp866to1251-devel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# RPM keeps each package's licence apart, where `rpm -qL` finds it.
set(licences ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/licenses)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/cp866to1251 COMPONENT runtime)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${development_package} COMPONENT development)
# The library's guide, for those who build against it.
install(FILES docs/library.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${development_package} COMPONENT development)
set(CPACK_RPM_RUNTIME_USER_FILELIST "%license ${licences}/cp866to1251/LICENSE")
set(CPACK_RPM_DEVELOPMENT_USER_FILELIST "%license ${licences}/${development_package}/LICENSE")

# The changelog, in the package's header: each entry of the Debian-format one (a snapshot's
# included) in RPM's form, newest first, a semicolon kept from CMake's lists and a percent sign
# from rpmbuild's macros.
file(READ ${CP866TO1251_CHANGELOG} debian_changelog)
string(REPLACE ";" "@semicolon@" debian_changelog "${debian_changelog}")
string(REPLACE "%" "%%" debian_changelog "${debian_changelog}")
string(REPLACE "\n" ";" debian_changelog "${debian_changelog}")
set(rpm_changelog "")
set(entry_items "")
foreach(line IN LISTS debian_changelog)
  if(line MATCHES "^cp866to1251 \\(([^)]+)\\)")
    set(entry_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND entry_items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND entry_items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND rpm_changelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${entry_version}-1\n${entry_items}\n")
    set(entry_items "")
  endif()
endforeach()
string(REPLACE "@semicolon@" ";" rpm_changelog "${rpm_changelog}")
string(REGEX REPLACE "\n+$" "\n" rpm_changelog "${rpm_changelog}")
file(WRITE ${PROJECT_BINARY_DIR}/rpm-changelog "${rpm_changelog}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)

set(CPACK_GENERATOR RPM)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_RUNTIME_PACKAGE_NAME cp866to1251)
set(CPACK_RPM_RUNTIME_PACKAGE_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RPM_RUNTIME_PACKAGE_DESCRIPTION "${program_description}")
set(CPACK_RPM_RUNTIME_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_DEVELOPMENT_PACKAGE_NAME ${development_package})
set(CPACK_RPM_DEVELOPMENT_PACKAGE_SUMMARY "${library_summary}")
set(CPACK_RPM_DEVELOPMENT_PACKAGE_DESCRIPTION "${library_description}")
set(CPACK_RPM_DEVELOPMENT_PACKAGE_GROUP "Development/Libraries")
# The library is static only, which Fedora's guidelines ask a -devel package to say.
set(CPACK_RPM_DEVELOPMENT_PACKAGE_PROVIDES "cp866to1251-static = ${CP866TO1251_VERSION_LABEL}-1")
# The folders that the distributions' own packages (filesystem, man-pages, pkgconf) own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/man/ru /usr/share/man/ru/man1 /usr/share/licenses
  /usr/${CMAKE_INSTALL_LIBDIR}/pkgconfig /usr/${CMAKE_INSTALL_LIBDIR}/cmake)
# CPack has stripped the programs with the target's own tools and the manual pages are
# compressed: the host's strip must not touch a cross build. The rest makes the bytes the same
# on every build of a commit: the build host, the build time and the files' times from
# SOURCE_DATE_EPOCH when it is set, and a single-threaded compressor.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _binary_payload w19.zstdio")
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
endif()

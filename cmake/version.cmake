# The changelog is the record of each version; its newest entry must be this one, and its date
# is the release date that the manual pages show.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG changelog_lines REGEX "^(cp866to1251 \\(| -- )")
list(GET changelog_lines 0 newest_entry)
if(NOT newest_entry MATCHES "^cp866to1251 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG: the newest entry is not for version ${PROJECT_VERSION}")
endif()
list(GET changelog_lines 1 newest_trailer)
if(NOT newest_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "CHANGELOG: no date in \"${newest_trailer}\"")
endif()
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} month)
# Two digits each: 101-112 and 101-131 without their leading 1.
math(EXPR month "${month} + 101")
math(EXPR day "${CMAKE_MATCH_1} + 100")
string(SUBSTRING ${month} 1 2 month)
string(SUBSTRING ${day} 1 2 day)
set(CP866TO1251_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})

# What the packages and the manual pages call this build. A release sets it to the commit's
# label (release/version_label.sh), so that a snapshot says it is one; the CMake and pkg-config
# versions stay numeric, for the version checks of the programs that use the library.
set(CP866TO1251_VERSION_LABEL ${PROJECT_VERSION} CACHE STRING "The version the packages and the manual pages show")
if(NOT CP866TO1251_VERSION_LABEL MATCHES "^${PROJECT_VERSION}(([~+])git[0-9]+\\.[0-9]+\\.([0-9a-f]+))?$")
  message(FATAL_ERROR "CP866TO1251_VERSION_LABEL ${CP866TO1251_VERSION_LABEL} is not version ${PROJECT_VERSION} or a snapshot of it")
endif()

# A snapshot's packages name it in their changelog too: an entry of its own on top of the
# release's, dated by the commit (SOURCE_DATE_EPOCH, which the release sets).
set(CP866TO1251_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG)
if(CMAKE_MATCH_1)
  if(CMAKE_MATCH_2 STREQUAL "~")
    set(snapshot_of "before version ${PROJECT_VERSION}")
  else()
    set(snapshot_of "after version ${PROJECT_VERSION}")
  endif()
  set(snapshot_commit ${CMAKE_MATCH_3})
  string(TIMESTAMP snapshot_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG released_entries)
  set(CP866TO1251_CHANGELOG ${PROJECT_BINARY_DIR}/CHANGELOG)
  file(WRITE ${CP866TO1251_CHANGELOG} "cp866to1251 (${CP866TO1251_VERSION_LABEL}) unstable; urgency=medium

  * Snapshot of the development tree ${snapshot_of}, commit ${snapshot_commit}.

 -- cp866to1251 developers <cp866to1251@example.org>  ${snapshot_date}

${released_entries}")
endif()

# Stamps the project's version with the commit the sources are at, at every build (script mode):
#   cmake -DSOURCE_DIR=<repository> -DVERSION=<X.Y.Z> -DOUT=<folder> -DHEADERS=<dir:PREFIX|...>
#         -P version_stamp.cmake
# The stamped version is X.Y.Z+g<the commit's first 7 hex digits>, with "-dirty" appended when
# a tracked file differs from that commit; X.Y.Z alone where the sources are not a git checkout
# (or git is missing). It is written to <OUT>/version.txt and, for each dir:PREFIX, to
# <OUT>/<dir>/version_stamp.h as PREFIX_VERSION_TEXT (the string) and PREFIX_VERSION_MAJOR,
# _MINOR and _PATCH (numbers, for the Windows version resources). A file is rewritten only when
# its text changes, so a build at the same commit recompiles nothing.
set(stamped ${VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                  RESULT_VARIABLE rc OUTPUT_VARIABLE hash ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0 AND hash MATCHES "^[0-9a-f]+$")
    set(stamped "${VERSION}+g${hash}")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    RESULT_VARIABLE rc OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT rc EQUAL 0 OR NOT changes STREQUAL "")
      string(APPEND stamped "-dirty")
    endif()
  endif()
endif()

string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" parts "${VERSION}")
if(NOT parts)
  message(FATAL_ERROR "version '${VERSION}' is not X.Y.Z")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(patch ${CMAKE_MATCH_3})

function(write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

write_if_changed(${OUT}/version.txt "${stamped}\n")
string(REPLACE "|" ";" headers "${HEADERS}")
foreach(entry IN LISTS headers)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 dir)
  list(GET entry 1 prefix)
  write_if_changed(${OUT}/${dir}/version_stamp.h
"// Made at build time by cmake/version_stamp.cmake: the version of the build.
#define ${prefix}_VERSION_TEXT \"${stamped}\"
#define ${prefix}_VERSION_MAJOR ${major}
#define ${prefix}_VERSION_MINOR ${minor}
#define ${prefix}_VERSION_PATCH ${patch}
")
endforeach()

# Packs one release archive from a build and writes its SHA-256 sum file beside it (script mode):
#   cmake -DKIND=strellix|morvane|linux -DBIN=<the build's bin/> -DSOURCE=<repository>
#         -DVERSION_FILE=<the build's version_stamp/version.txt> -DPLATFORM=<win32|win64|...>
#         -DOUT=<folder> -P release_archive.cmake
#   strellix  strellix-<version>-<PLATFORM>.zip: Strellix.exe, strellix-headless.exe and the
#             stand-in's talvolink.dll with the example settings in strellix/, the stand-in's
#             terminal folder in terminal/, the user guide, the licence and the change log
#   morvane   morvane-<version>-<PLATFORM>.zip: Morvane.exe with the example scheme and files
#   linux     strellix-morvane-<version>-<PLATFORM>.tar.gz: strellix-headless, the stand-in's
#             libtalvolink.so and morvane, laid out as the Windows archives
# Each archive holds one folder named as the archive, so that unpacking it leaves one folder.
# <archive>.sha256 holds "<sum>  <archive>", the form `sha256sum -c` reads. The archive's
# path is printed as the last line.
foreach(v KIND BIN SOURCE VERSION_FILE PLATFORM OUT)
  if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
    message(FATAL_ERROR "${v} must be given")
  endif()
endforeach()
file(STRINGS ${VERSION_FILE} version LIMIT_COUNT 1)

set(licence_note "")
if(PLATFORM MATCHES "^win")
  # The Windows programs carry the MinGW-w64 runtime (winpthreads and the C++ runtime): its
  # copyright and licence notices go with them.
  set(runtime_notice /usr/share/doc/mingw-w64-common/copyright)
  if(NOT EXISTS ${runtime_notice})
    message(FATAL_ERROR "${runtime_notice} is missing: the runtime's notices cannot be shipped")
  endif()
  set(licence_note "licences/mingw-w64-runtime.txt: the notices of the MinGW-w64 runtime built into the programs.\n")
endif()

# stage(<file> <folder in the archive> [RENAME <name>]): copies a file into the archive, and
# fails when it is missing, so that an archive never lacks a part silently.
function(stage file folder)
  cmake_parse_arguments(ARG "" "RENAME" "" ${ARGN})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "release: ${file} is missing")
  endif()
  file(MAKE_DIRECTORY ${root}/${folder})
  if(ARG_RENAME)
    file(COPY_FILE ${file} ${root}/${folder}/${ARG_RENAME})
  else()
    file(COPY ${file} DESTINATION ${root}/${folder})
  endif()
endfunction()

set(stand_in_note "The terminal stand-in

This folder is the terminal folder of the stand-in for the trading terminal: settings.ini
names it (TALVO=../terminal), and the stand-in's library beside the programs
(strellix/talvolink.dll on Windows, strellix/libtalvolink.so on Linux) reads its
talvolink.ini here: capacity, latency, rejects, fills (docs/talvolink.md in the sources).

The stand-in only simulates a terminal, so that Strellix can be tried anywhere. To load a real
terminal, replace the stand-in's library beside the programs with the real terminal's
transaction library of the same name, and set TALVO in strellix/settings.ini to the real
terminal's folder.
")

if(KIND STREQUAL "strellix")
  set(name strellix-${version}-${PLATFORM})
  set(archive ${OUT}/${name}.zip)
elseif(KIND STREQUAL "morvane")
  set(name morvane-${version}-${PLATFORM})
  set(archive ${OUT}/${name}.zip)
elseif(KIND STREQUAL "linux")
  set(name strellix-morvane-${version}-${PLATFORM})
  set(archive ${OUT}/${name}.tar.gz)
else()
  message(FATAL_ERROR "KIND must be strellix, morvane or linux, not '${KIND}'")
endif()
set(stage_dir ${OUT}/stage-${name})
set(root ${stage_dir}/${name})
file(REMOVE_RECURSE ${stage_dir})
file(REMOVE ${archive} ${archive}.sha256)

stage(${SOURCE}/CHANGELOG.md .)
stage(${SOURCE}/LICENSE . RENAME LICENSE.txt)
if(PLATFORM MATCHES "^win")
  stage(${runtime_notice} licences RENAME mingw-w64-runtime.txt)
endif()

if(KIND STREQUAL "strellix" OR KIND STREQUAL "linux")
  set(exe "")
  set(library libtalvolink.so)
  if(KIND STREQUAL "strellix")
    set(exe .exe)
    set(library talvolink.dll)
    stage(${BIN}/Strellix.exe strellix)
  endif()
  stage(${BIN}/strellix-headless${exe} strellix)
  stage(${BIN}/${library} strellix)
  stage(${SOURCE}/examples/strellix/settings.ini strellix)
  stage(${SOURCE}/examples/terminal/talvolink.ini terminal)
  file(WRITE ${root}/terminal/README.txt "${stand_in_note}")
  stage(${SOURCE}/docs/strellix-user-guide.md docs)
  stage(${SOURCE}/docs/strellix-report.png docs)
  stage(${SOURCE}/docs/strellix-headless.md docs)
  stage(${SOURCE}/docs/strellix-settings.md docs)
  stage(${SOURCE}/docs/talvolink.md docs)
endif()
if(KIND STREQUAL "morvane" OR KIND STREQUAL "linux")
  set(program morvane)
  if(KIND STREQUAL "morvane")
    set(program Morvane.exe)
  endif()
  stage(${BIN}/${program} morvane)
  foreach(f Morvane.xml hotkeys.ini terminal.ini)
    stage(${SOURCE}/examples/morvane/${f} morvane/example)
  endforeach()
  stage(${SOURCE}/docs/morvane-user-guide.md docs)
  stage(${SOURCE}/docs/morvane-scheme-language.md docs)
endif()

set(readme "${name}\n\nVersion ${version}.\n\n")
if(KIND STREQUAL "strellix" OR KIND STREQUAL "linux")
  string(APPEND readme "strellix/: the load generator")
  if(KIND STREQUAL "strellix")
    string(APPEND readme " (Strellix.exe, the dialog; strellix-headless.exe, the console program)")
  else()
    string(APPEND readme " (strellix-headless, the console program)")
  endif()
  string(APPEND readme " with the example settings.ini; start it from there.\n"
    "terminal/: the terminal stand-in's folder; its README.txt tells how a real terminal replaces it.\n")
endif()
if(KIND STREQUAL "morvane" OR KIND STREQUAL "linux")
  string(APPEND readme "morvane/: the INI converter; morvane/example/ holds an example scheme and the files it converts\n"
    "  (run it there: ${program} Morvane.xml -fdir .).\n")
endif()
string(APPEND readme "docs/: the user guides.\nCHANGELOG.md: what each version changed.\n"
  "LICENSE.txt: the licence.\n${licence_note}")
file(WRITE ${root}/README.txt "${readme}")

if(archive MATCHES "\\.zip$")
  set(format --format=zip)
  set(mode cf)
else()
  set(format --format=gnutar)
  set(mode czf)
endif()
# Fixed modification times, so that two packings of the same build give the same bytes.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${mode} ${archive} ${format} "--mtime=2000-01-01 00:00:00 UTC" ${name}
                WORKING_DIRECTORY ${stage_dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "release: packing ${archive} failed")
endif()
file(REMOVE_RECURSE ${stage_dir})
file(SHA256 ${archive} sum)
get_filename_component(archive_name ${archive} NAME)
file(WRITE ${archive}.sha256 "${sum}  ${archive_name}\n")
message("${archive}")

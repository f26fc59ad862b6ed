# The release archives as tools/release packs them, checked as a user meets them: each archive
# packed from this build (cmake/release_archive.cmake), its sum file checked, unpacked into an
# empty folder and its programs run from there; under Wine each Windows archive in a fresh
# prefix, so that a file or DLL the archive lacks, or one found only in the build's folder or
# in an older prefix, fails the test.
#   cmake -DSOURCE=<repository> -DBIN=<the build's bin/> -DVERSION_FILE=<version.txt>
#         -DPLATFORM=<win32|win64|linux-...> -DWORKDIR=<folder>
#         [-DWINE_ARCH=win32|win64 -DDRIVER=<strellix_drive.exe>] [-DPARTS=a;b]
#         -P release_archives_test.cmake
foreach(v SOURCE BIN VERSION_FILE PLATFORM WORKDIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} must be given")
  endif()
endforeach()
file(STRINGS ${VERSION_FILE} version LIMIT_COUNT 1)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/archives)

set(wine "")
if(WINE_ARCH)
  set(wine ${SOURCE}/tools/wine-run ${WINE_ARCH})
  if(WINE_ARCH STREQUAL "win32")
    set(wineserver /usr/lib/wine/wineserver32)
  else()
    set(wineserver /usr/lib/wine/wineserver64)
  endif()
endif()
set(prefix "")

# unpack(<kind>): packs the archive of <kind>, checks its sum file and unpacks it into an
# empty folder; sets `top` to the folder the archive holds.
function(unpack kind)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DBIN=${BIN} -DSOURCE=${SOURCE}
      -DVERSION_FILE=${VERSION_FILE} -DPLATFORM=${PLATFORM} -DOUT=${WORKDIR}/archives
      -P ${SOURCE}/cmake/release_archive.cmake
    RESULT_VARIABLE rc ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing ${kind} failed:\n${out}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX REPLACE ".*\n" "" archive "${out}")
  get_filename_component(name ${archive} NAME)
  file(STRINGS ${archive}.sha256 line)
  file(SHA256 ${archive} sum)
  if(NOT line STREQUAL "${sum}  ${name}")
    message(FATAL_ERROR "${name}.sha256 holds '${line}', not the archive's sum ${sum}")
  endif()
  string(FIND "${name}" "-${version}-${PLATFORM}." at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name} is not named after version ${version} and ${PLATFORM}")
  endif()
  set(into ${WORKDIR}/${kind})
  file(MAKE_DIRECTORY ${into})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${into}
                  RESULT_VARIABLE rc)
  file(GLOB tops LIST_DIRECTORIES true ${into}/*)
  list(LENGTH tops count)
  if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "${name} did not unpack into one folder: ${tops}")
  endif()
  set(top ${tops} PARENT_SCOPE)
  message(STATUS "${name} unpacked into ${tops}")
endfunction()

# run(<expected exit code> <folder> <program> [args...]): runs a program of the unpacked
# archive from <folder> (under Wine in the fresh prefix); sets `out` (CR LF as LF).
function(run expected folder program)
  set(env "")
  if(prefix)
    set(env ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix})
  endif()
  execute_process(COMMAND ${env} ${wine} ${program} ${ARGN}
                  WORKING_DIRECTORY ${folder}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 180)
  string(REPLACE "\r" "" out "${out}")
  if(NOT rc STREQUAL "${expected}")
    message(FATAL_ERROR "'${program} ${ARGN}' in ${folder}: exit ${rc}, expected ${expected}\n--- stdout\n${out}--- stderr\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# A fresh Wine prefix for the archive of <kind> (none on Linux); its server ends with the
# checks, and the prefix is removed.
macro(fresh_prefix kind)
  if(WINE_ARCH)
    set(prefix ${WORKDIR}/${kind}-wineprefix)
    file(REMOVE_RECURSE ${prefix})
  endif()
endmacro()
macro(end_prefix)
  if(prefix)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wineserver} -k ERROR_QUIET)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wineserver} -w ERROR_QUIET)
    file(REMOVE_RECURSE ${prefix})
    set(prefix "")
  endif()
endmacro()

# The console program: its version, and a short run against the stand-in from the example
# settings (TALVO=../terminal).
macro(check_strellix_headless exe)
  run(0 ${top}/strellix ${top}/strellix/strellix-headless${exe} --version)
  if(NOT out STREQUAL "strellix-headless ${version}\n")
    message(FATAL_ERROR "strellix-headless --version printed '${out}'")
  endif()
  run(0 ${top}/strellix ${top}/strellix/strellix-headless${exe} --seconds 2)
  if(NOT out MATCHES "Summary: [0-9.]+ s, time is up" OR NOT out MATCHES "\n  received: +[1-9]")
    message(FATAL_ERROR "strellix-headless ran without replies:\n${out}")
  endif()
endmacro()

# The converter: its version, and the example scheme on the example files.
macro(check_morvane program)
  run(0 ${top}/morvane/example ${top}/morvane/${program} -version)
  if(NOT out STREQUAL "\nMorvane ${version}\nERROR:0")
    message(FATAL_ERROR "${program} -version printed '${out}'")
  endif()
  run(0 ${top}/morvane/example ${top}/morvane/${program} Morvane.xml -fdir .)
  if(NOT out MATCHES "successfully converted to file[^\n]*\n.*ERROR:0$")
    message(FATAL_ERROR "${program} did not convert the example:\n${out}")
  endif()
endmacro()

macro(check_common)
  foreach(f LICENSE.txt CHANGELOG.md README.txt)
    if(NOT EXISTS ${top}/${f})
      message(FATAL_ERROR "the archive has no ${f}")
    endif()
  endforeach()
endmacro()

# Strellix.exe from the archive with its window (see below). Wine's error channel is on, so
# that a failure shows its cause. A failure before the driver reached the program (no READY,
# and none of the driver's own exit codes: the display or Wine itself did not come up) is tried
# once more, so that a display that failed to start is not taken for a fault of the archive;
# a missing file or DLL stops the program itself and fails at once.
function(run_strellix_dialog)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEDEBUG=-all,err+all
      ${SOURCE}/tools/with-display ${wine} ${DRIVER} --hold-for-screenshot 1 Strellix.exe
    WORKING_DIRECTORY ${top}/strellix
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
macro(check_strellix_dialog)
  run_strellix_dialog()
  if(rc MATCHES "^[0-9]+$" AND NOT rc MATCHES "^[023]$" AND NOT out MATCHES "READY")
    message(WARNING "the display or Wine did not come up (exit ${rc}); once more\n${out}\n${err}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wineserver} -k ERROR_QUIET)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wineserver} -w ERROR_QUIET)
    run_strellix_dialog()
  endif()
  if(NOT rc EQUAL 0 OR NOT out MATCHES "READY")
    message(FATAL_ERROR "Strellix.exe did not run from the archive: exit ${rc}\n${out}\n${err}")
  endif()
endmacro()

# The parts: under Wine the Strellix archive's console program (console), its window (window)
# and the Morvane archive (morvane); natively the Linux archive (linux). PARTS picks some, all
# of them by default; each packs and unpacks its archive afresh, so that parts run side by
# side (one CTest test each) with a WORKDIR each.
if(WINE_ARCH)
  set(parts console window morvane)
else()
  set(parts linux)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/chosen_groups.cmake)
choose_groups("part" part "${parts}" ${PARTS})

if(part.console)
  unpack(strellix)
  check_common()
  if(NOT EXISTS ${top}/terminal/README.txt OR NOT EXISTS ${top}/docs/strellix-user-guide.md)
    message(FATAL_ERROR "the Strellix archive lacks the stand-in's note or the user guide")
  endif()
  fresh_prefix(strellix)
  check_strellix_headless(.exe)
  end_prefix()
endif()
if(part.window)
  # Strellix.exe with its window, on a virtual display: a run in max mode until the dialog
  # shows live figures, then closed (strellix_drive, from the build: it is no part of the
  # archive). Its prefix is a fresh one of its own, made on the display: a console program's
  # prefix may have had a server end just before, and its desktop has no display.
  unpack(strellix)
  fresh_prefix(strellix-gui)
  check_strellix_dialog()
  end_prefix()
endif()
if(part.morvane)
  unpack(morvane)
  check_common()
  fresh_prefix(morvane)
  check_morvane(Morvane.exe)
  end_prefix()
endif()
if(part.linux)
  unpack(linux)
  check_common()
  check_strellix_headless("")
  check_morvane(morvane)
endif()
message(STATUS "release archives of ${version} for ${PLATFORM} (${PARTS}): unpacked and run")

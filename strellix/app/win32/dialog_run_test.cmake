# Strellix.exe end to end: a fresh copy of the example folders, the program and the terminal
# library beside its settings.ini, and strellix_drive working the dialog and checking the files.
#
# cmake -DPROGRAM=<Strellix.exe> -DLIBRARY=<talvolink.dll> -DDRIVER=<strellix_drive.exe>
#       -DEXAMPLES=<examples folder> -DWORKDIR=<folder> [-DRUNNER=a|b|c] -P this file
# RUNNER: what runs a program that opens windows (under Wine: tools/wine-gui-run and the arch).
foreach(v PROGRAM LIBRARY DRIVER EXAMPLES WORKDIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} must be given")
  endif()
endforeach()

set(run ${WORKDIR}/run)
file(REMOVE_RECURSE ${run})
file(MAKE_DIRECTORY ${run})
file(COPY ${EXAMPLES}/strellix ${EXAMPLES}/terminal DESTINATION ${run})
file(COPY ${PROGRAM} ${LIBRARY} DESTINATION ${run}/strellix)
get_filename_component(program_name ${PROGRAM} NAME)

set(command ${DRIVER} ${program_name})
if(RUNNER)
  string(REPLACE "|" ";" runner "${RUNNER}")
  set(command ${runner} ${command})
endif()

execute_process(
  COMMAND ${command}
  WORKING_DIRECTORY ${run}/strellix
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
message(STATUS "strellix_drive exit ${rc}\n--- steps\n${out}--- failures\n${err}")

if(rc STREQUAL "0")
  return()
elseif(rc STREQUAL "1")
  set(meaning "checks failed")
elseif(rc STREQUAL "2")
  set(meaning "bad command line")
elseif(rc STREQUAL "3")
  set(meaning "the session broke off")
else()
  set(meaning "the driver did not finish")
endif()
message(FATAL_ERROR "strellix_drive: ${meaning} (exit ${rc}); the files are in ${run}/strellix\n${err}")

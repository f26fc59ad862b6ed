# Runs the built program as a user does: once with an unknown option, once asking for help,
# twice asking for its version,
# once on a fresh copy of examples/morvane with the command of tools/quickstart. Checks exit codes and console text.
#   cmake -DPROGRAM=<exe> -DEMULATOR=<a|b|...> -DEXAMPLES=<dir> -DWORK=<dir>
#         -DVERSION_FILE=<the build's version_stamp/version.txt> -P program_test.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")

function(run_program expected_code)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${emulator} ${PROGRAM} ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE code OUTPUT_VARIABLE out)
  set(raw "${out}" PARENT_SCOPE)
  string(REPLACE "\r" "" out "${out}")  # Windows writes line feeds as CR LF
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "'${ARGN}': exit code ${code}, expected ${expected_code}; output:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${EXAMPLES}/ DESTINATION ${WORK})

run_program(1 -x)
if(NOT out STREQUAL "\n[EXCEPTION] Command line arguments: unrecognized option '-x'\nERROR:1")
  message(FATAL_ERROR "unexpected output for -x:\n${out}")
endif()

run_program(0 /?)
if(NOT out MATCHES "\n  -check, --check [^\n]*\n.*\nERROR:0$")
  message(FATAL_ERROR "unexpected output for /?:\n${out}")
endif()

# A diff redirected to a file: the CR LF lines of the files keep one CR before their LF
# (on Windows the console's text mode must not make them CR CR LF), so the diff applies.
run_program(2 Morvane.xml -fdir . -check -diff)
string(FIND "${raw}" "\r\r\n" doubled)
if(NOT out MATCHES "\n[+]Version=5\n" OR NOT doubled EQUAL -1)
  message(FATAL_ERROR "unexpected diff (CR CR LF at ${doubled}):\n${raw}")
endif()

# -version prints what the build stamped, in the console's message form, and converts nothing.
file(STRINGS ${VERSION_FILE} version LIMIT_COUNT 1)
foreach(option -version --version)
  run_program(0 ${option})
  if(NOT out STREQUAL "\nMorvane ${version}\nERROR:0")
    message(FATAL_ERROR "unexpected output for ${option}:\n${out}")
  endif()
endforeach()

run_program(0 Morvane.xml -fdir .)
if(NOT out MATCHES "successfully converted to file '[^\n]*keys.ini'\n.*\nERROR:0$")
  message(FATAL_ERROR "unexpected output for the example:\n${out}")
endif()
file(GLOB backups ${WORK}/old_version/*_conv/*.ini)
list(LENGTH backups count)
if(NOT count EQUAL 2 OR NOT EXISTS ${WORK}/keys.ini)
  message(FATAL_ERROR "the example run left: ${backups}")
endif()

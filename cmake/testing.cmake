# Helpers that add a unit test, a benchmark or a fuzz target in one line.
include(CTest)

# The cross builds (Windows, 32-bit Linux) have no packaged GoogleTest for their target: they
# build it from the sources Debian ships.
option(GTEST_FROM_SOURCES "Build GoogleTest from /usr/src/googletest (the -m32 build)" OFF)
if(WIN32 OR GTEST_FROM_SOURCES)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own sources do not build cleanly with our -Werror flags.
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -Wno-error)
      if(NOT TARGET GTest::${t})
        add_library(GTest::${t} ALIAS ${t})
      endif()
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

option(BUILD_BENCHMARKS "Build the benchmark programs (native builds with Google Benchmark)" ON)
if(BUILD_BENCHMARKS AND NOT WIN32)
  find_package(benchmark QUIET)
endif()

# Extra compile options for code that only runs the tests or is only built to see that it
# still builds: the test and benchmark programs' own sources. The CI builds set -O0 here, which
# about halves the compile time of a test file, while the code under test keeps the build's
# optimisation (it is compiled in the libraries, not in the test programs).
set(TEST_CODE_COMPILE_OPTIONS "" CACHE STRING
    "Compile options added to the sources of the test and benchmark programs")

# project_test(<name> [DISPLAY] [LONG] [SOURCES files...] [LIBS libs...])
# Builds <name>_test from <name>_test.cc (or SOURCES) and registers it with CTest as <name>.
# The test runs in a fresh folder of its own under the build tree, so tests that write files
# never meet each other. DISPLAY (Windows builds): the test opens windows, so it runs through
# tools/wine-gui-run, on a virtual X display and a Wine prefix of its own; such tests run one
# at a time (they share that prefix, and xvfb-run can pick the same display number for two
# servers started together). LONG: the test takes tens of seconds, so CTest starts it before
# the short ones and a parallel run does not end with it running alone.
function(project_test name)
  cmake_parse_arguments(ARG "DISPLAY;LONG" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${name}_test.cc)
  endif()
  add_executable(${name}_test ${ARG_SOURCES})
  target_compile_options(${name}_test PRIVATE ${TEST_CODE_COMPILE_OPTIONS})
  target_link_libraries(${name}_test PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  set(workdir ${CMAKE_BINARY_DIR}/testrun/${name})
  file(MAKE_DIRECTORY ${workdir})
  if(ARG_DISPLAY)
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-gui-run ${WINE_ARCH} $<TARGET_FILE:${name}_test>
      WORKING_DIRECTORY ${workdir})
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x_display)
  else()
    add_test(NAME ${name} COMMAND ${name}_test WORKING_DIRECTORY ${workdir})
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TEST_DATA_DIR=${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_LONG)
    set_tests_properties(${name} PROPERTIES COST 100)
  endif()
endfunction()

# project_benchmark(<name> [SOURCES files...] [LIBS libs...])
# Builds the Google Benchmark program <name>_bench from <name>_bench.cc (native builds with
# BUILD_BENCHMARKS only).
function(project_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_BENCHMARKS OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${name}_bench.cc)
  endif()
  add_executable(${name}_bench ${ARG_SOURCES})
  target_compile_options(${name}_bench PRIVATE ${TEST_CODE_COMPILE_OPTIONS})
  target_link_libraries(${name}_bench PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# project_fuzzer(<name> [SOURCES files...] [LIBS libs...])
# Builds the libFuzzer target <name>_fuzzer from <name>_fuzzer.cc when BUILD_FUZZERS is on.
function(project_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_FUZZERS)
    return()
  endif()
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${name}_fuzzer.cc)
  endif()
  add_executable(${name}_fuzzer ${ARG_SOURCES})
  target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name}_fuzzer PRIVATE ${ARG_LIBS})
endfunction()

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
# GCC 12 at -O3 (the 32-bit Windows build) reports overlapping copies inside std::string's
# operator+ that cannot happen (-Wrestrict; GCC 13 no longer does): in the tests' many string
# sums a warning, not an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(test_code_warnings -Wno-error=restrict)
endif()

# project_test(<name> [DISPLAY] [LONG] [SHARDS <n>] [TIMEOUT <s>] [SOURCES files...]
#              [LIBS libs...])
# Builds <name>_test from <name>_test.cc (or SOURCES) and registers it with CTest as <name>.
# The test runs in a fresh folder of its own under the build tree, so tests that write files
# never meet each other. DISPLAY (Windows builds): the test opens windows, so it runs through
# tools/wine-gui-run, on a virtual X display and in a Wine prefix of its own, beside any other
# test. LONG: the test takes tens of seconds, so CTest starts it before the short ones and a
# parallel run does not end with it running alone. SHARDS <n>: the program's cases are shared
# out over n CTest tests <name>.1 ... <name>.n (GoogleTest's own sharding: every case runs in
# exactly one of them, each shard in a folder of its own), so that a long program spreads
# over the cores; a case added to the program lands in one of the shards by itself. TIMEOUT:
# CTest's limit for each of them, in seconds, where the default does not suit.
function(project_test name)
  cmake_parse_arguments(ARG "DISPLAY;LONG" "SHARDS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${name}_test.cc)
  endif()
  add_executable(${name}_test ${ARG_SOURCES})
  target_compile_options(${name}_test PRIVATE ${TEST_CODE_COMPILE_OPTIONS}
    ${test_code_warnings})
  target_link_libraries(${name}_test PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    set(tests ${name})
  else()
    set(tests "")
    foreach(i RANGE 1 ${ARG_SHARDS})
      list(APPEND tests ${name}.${i})
    endforeach()
  endif()
  set(shard 0)
  foreach(test ${tests})
    set(workdir ${CMAKE_BINARY_DIR}/testrun/${test})
    file(MAKE_DIRECTORY ${workdir})
    if(ARG_DISPLAY)
      add_test(NAME ${test}
        COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-gui-run ${WINE_ARCH} --prefix ${test}
                $<TARGET_FILE:${name}_test>
        WORKING_DIRECTORY ${workdir})
    else()
      add_test(NAME ${test} COMMAND ${name}_test WORKING_DIRECTORY ${workdir})
    endif()
    set(environment "TEST_DATA_DIR=${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARG_SHARDS GREATER 1)
      list(APPEND environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
      math(EXPR shard "${shard} + 1")
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    if(ARG_LONG)
      set_tests_properties(${test} PROPERTIES COST 100)
    endif()
    if(ARG_TIMEOUT)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
  endforeach()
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

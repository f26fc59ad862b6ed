# The project's version as the programs and their files show it: PROJECT_VERSION (project() in
# the top CMakeLists.txt, the one place it is set) stamped with the commit at every build by
# cmake/version_stamp.cmake. Each program and the terminal stand-in read it from a header of
# their own, <dir>/version_stamp.h under the build's version_stamp/ folder, so that they share
# no code; version_stamp/version.txt holds it for tools/release.
set(VERSION_STAMP_DIR ${CMAKE_BINARY_DIR}/version_stamp)
set(version_stamp_dirs strellix/platform:STRELLIX morvane/platform:MORVANE talvolink:TALVOLINK)
set(version_stamp_files ${VERSION_STAMP_DIR}/version.txt)
foreach(entry IN LISTS version_stamp_dirs)
  string(REGEX REPLACE ":.*" "" dir ${entry})
  list(APPEND version_stamp_files ${VERSION_STAMP_DIR}/${dir}/version_stamp.h)
endforeach()
string(JOIN "|" version_stamp_arg ${version_stamp_dirs})
add_custom_target(version_stamp ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
    -DOUT=${VERSION_STAMP_DIR} -DHEADERS=${version_stamp_arg}
    -P ${CMAKE_CURRENT_LIST_DIR}/version_stamp.cmake
  BYPRODUCTS ${version_stamp_files}
  VERBATIM)

# version_stamp_use(<target>): <target>'s sources may include "<dir>/version_stamp.h"; they
# are compiled after the stamp.
function(version_stamp_use target)
  add_dependencies(${target} version_stamp)
  target_include_directories(${target} PRIVATE ${VERSION_STAMP_DIR})
endfunction()

# windows_version_resource(<target> <dir> <PREFIX> <product> <description>): the Windows
# version resource of <target> (what Explorer shows under Properties, Details): the stamped
# version of <dir>/version_stamp.h, the product, the description and the file's own name.
# Windows builds only.
function(windows_version_resource target dir prefix product description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(VERSION_FILE_TYPE VFT_APP)
  set(VERSION_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  if(type STREQUAL "SHARED_LIBRARY")
    set(VERSION_FILE_TYPE VFT_DLL)
  endif()
  set(VERSION_HEADER ${dir}/version_stamp.h)
  set(VERSION_PREFIX ${prefix})
  set(VERSION_PRODUCT "${product}")
  set(VERSION_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc}.in @ONLY)
  file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
  target_sources(${target} PRIVATE ${rc})
  # windres reports no header dependencies: the resource follows the stamp by this one.
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS ${VERSION_STAMP_DIR}/${dir}/version_stamp.h)
  version_stamp_use(${target})
endfunction()

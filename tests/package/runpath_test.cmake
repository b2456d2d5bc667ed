# Run by ctest: the build tree's host, libraries and sibling modules search no empty
# RUNPATH entry (the installed ones are checked by package_test.cmake).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/runpath_check.cmake)

file(GLOB binaries ${BUILD_DIR}/bin/netconnect-host ${BUILD_DIR}/lib/*.so ${BUILD_DIR}/lib/netconnect/*.so)
list(LENGTH binaries count)
if(count LESS 3)
  message(FATAL_ERROR "expected the host, its libraries and the sibling modules in ${BUILD_DIR}, found: ${binaries}")
endif()
expect_no_empty_runpath(${binaries})
message(STATUS "${count} files, no empty search path entry")

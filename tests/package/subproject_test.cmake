# Run by ctest (see CMakeLists.txt): configures and builds the parent project in
# subproject/, which adds this source tree with add_subdirectory, and runs its program.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
# Plain flags: the parent's build is its own, whatever preset runs this test.
run("configuring the parent project" ${CMAKE_COMMAND} -S ${PARENT_DIR} -B ${WORK_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DNETCONNECT_SOURCE_DIR=${SOURCE_DIR} -DCONSUMER_DIR=${CONSUMER_DIR})
run("building the parent project" ${CMAKE_COMMAND} --build ${WORK_DIR})
run("the parent's program" ${WORK_DIR}/consumer_identity)
if(NOT RUN_OUT STREQUAL "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E NetConnectPlugin 257\n")
  message(FATAL_ERROR "unexpected identity from the parent's program: ${RUN_OUT}")
endif()
if(EXISTS ${WORK_DIR}/netconnect/CTestTestfile.cmake)
  message(FATAL_ERROR "the parent project got NetConnectPlugin's tests")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "package: built inside a parent project with add_subdirectory")

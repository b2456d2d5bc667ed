# Run by ctest: the example back-end (examples/backend) builds out of tree against the
# installed package, and the installed netconnect-host's contract checks all pass on it,
# its events reported from its own thread through the installed delivery rule.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run("configuring the example back-end" ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/example -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}")
run("building the example back-end" ${CMAKE_COMMAND} --build ${WORK_DIR}/example)
run("reading the example's libraries" readelf -d ${WORK_DIR}/example/libexample_wlan.so)
if(NOT RUN_OUT MATCHES "Shared library: \\[libncdelivery\\.so\\.1\\]")
  message(FATAL_ERROR "the example does not link the shared delivery count (libncdelivery.so.1):\n${RUN_OUT}")
endif()
if(RUN_OUT MATCHES "Shared library: \\[libNetConnectPlugin\\.so")
  message(FATAL_ERROR "the example back-end needs the plugin it serves:\n${RUN_OUT}")
endif()
run("the example's own test" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/example ctest --output-on-failure)
run("check on the example back-end" ${prefix}/bin/netconnect-host check --backend
    wlan=${WORK_DIR}/example/libexample_wlan.so)
if(NOT RUN_OUT MATCHES "\n20 passed, 0 failed\n$")
  message(FATAL_ERROR "check did not run every back-end check on the example:\n${RUN_OUT}")
endif()
if(NOT RUN_OUT MATCHES "PASS wlan/descriptor: DescribeBackend table: wlan, simulated")
  message(FATAL_ERROR "check did not read the example's table:\n${RUN_OUT}")
endif()
# The delivery checks ran on events the example reported, not on silence.
if(RUN_OUT MATCHES "delivery was not exercised" OR NOT RUN_OUT MATCHES "PASS wlan/unregister-inside-call-two-backends: [^\n]*on both back-ends")
  message(FATAL_ERROR "the example's events did not exercise the delivery checks:\n${RUN_OUT}")
endif()
# The host names the example's states and source from its table.
run("the example's status" ${prefix}/bin/netconnect-host --json --backend wlan=${WORK_DIR}/example/libexample_wlan.so
    status)
if(NOT RUN_OUT MATCHES "\"profile\":\"Example WLAN\",[^}]*\"state_name\":\"disconnected\"[^}]*\"source\":\"simulated\",\"backend\":\"ExampleWlan\"")
  message(FATAL_ERROR "the host did not read the example's table:\n${RUN_OUT}")
endif()

# Shared by the package test scripts (include it once WORK_DIR is set): run(WHAT COMMAND...)
# runs one step and fails the test with the step's command and output unless it succeeds;
# RUN_OUT and RUN_ERR hold what it printed.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(RUN_OUT "${out}" PARENT_SCOPE)
  set(RUN_ERR "${err}" PARENT_SCOPE)
endfunction()

# How a user's first run of an installed host meets it: no library path, no NETCONNECT_*
# variable, and a data folder of the test's own. Prefix a command with it.
set(BARE_HOST_ENV ${CMAKE_COMMAND} -E env --unset=NETCONNECT_LIB_DIR --unset=NETCONNECT_PLUGIN LD_LIBRARY_PATH=
                  NETCONNECT_DATA_DIR=${WORK_DIR}/data)

# expect_host_runs_alone(HOST WHICH): HOST, run from WORK_DIR in BARE_HOST_ENV, finds its
# plugin and siblings by itself: the tour reaches the simulated WLAN back-end and check
# passes every sibling. WHICH names the host in the steps ("installed", "unpacked").
function(expect_host_runs_alone host which)
  run("the ${which} tour" ${CMAKE_COMMAND} -E chdir ${WORK_DIR} ${BARE_HOST_ENV} ${host} tour)
  if(NOT RUN_OUT MATCHES "Office WLAN")
    message(FATAL_ERROR "the ${which} tour did not reach the simulated WLAN back-end:\n${RUN_OUT}")
  endif()
  run("the ${which} check of every sibling" ${CMAKE_COMMAND} -E chdir ${WORK_DIR} ${BARE_HOST_ENV} ${host} check)
  if(NOT RUN_OUT MATCHES " passed, 0 failed")
    message(FATAL_ERROR "the ${which} check did not pass every sibling:\n${RUN_OUT}")
  endif()
endfunction()

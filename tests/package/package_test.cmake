# Run by ctest (see CMakeLists.txt): every step must succeed, or the test fails with
# the step's output.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/runpath_check.cmake)

function(expect_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "the install lacks ${path}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# 1. Install everything, then look at what was installed.
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file lib/libNetConnectPlugin.so lib/libNetConnectPlugin.so.${VERSION} lib/libCommon.so
             lib/libCommon.so.1 lib/libCommon.so.${VERSION}
             include/netconnect/netconnect.h include/netconnect/contracts/siblings.h
             include/netconnect/CNetConnectPlugin.h include/netconnect/parameter/parameters.h
             lib/cmake/NetConnectPlugin/NetConnectPluginConfig.cmake
             lib/cmake/NetConnectPlugin/NetConnectPluginConfigVersion.cmake lib/pkgconfig/NetConnectPlugin.pc
             bin/netconnect-host lib/netconnect/libncsim.so.1 lib/netconnect/libsim_wlan.so share/man/man1/netconnect-host.1.gz
             share/bash-completion/completions/netconnect-host share/NetConnectPlugin/scenarios/default.json
             lib/libncdelivery.so lib/libncdelivery.so.1 include/netconnect/delivery/sink_registry.h
             lib/pkgconfig/NetConnectDelivery.pc share/doc/libnetconnectplugin1/copyright)
  expect_file(${prefix}/${file})
endforeach()
file(GLOB leftovers LIST_DIRECTORIES true ${prefix}/include/*)
if(NOT leftovers STREQUAL "${prefix}/include/netconnect")
  message(FATAL_ERROR "the install puts headers outside include/netconnect: ${leftovers}")
endif()
foreach(internal service recordset platform)
  if(EXISTS ${prefix}/include/netconnect/${internal})
    message(FATAL_ERROR "internal headers (${internal}/) were installed")
  endif()
endforeach()

# Sibling modules have a folder of their own; the library folder holds libraries only.
file(GLOB stray_modules ${prefix}/lib/libsim_*)
if(stray_modules)
  message(FATAL_ERROR "sibling modules installed beside the libraries: ${stray_modules}")
endif()
# Every installed shared library has a versioned SONAME, so two releases can coexist.
file(GLOB libraries RELATIVE ${prefix}/lib ${prefix}/lib/*.so)
foreach(library ${libraries})
  run("reading the SONAME of ${library}" readelf -d ${prefix}/lib/${library})
  string(REPLACE "." "\\." name_pattern "${library}")
  if(NOT RUN_OUT MATCHES "Library soname: \\[${name_pattern}\\.[0-9]+\\]")
    message(FATAL_ERROR "${library} has no versioned SONAME:\n${RUN_OUT}")
  endif()
endforeach()

# Nothing installed searches the current directory for its libraries.
file(GLOB installed_libraries ${prefix}/lib/*.so.* ${prefix}/lib/netconnect/*.so*)
expect_no_empty_runpath(${prefix}/bin/netconnect-host ${installed_libraries})

# The installed host finds its plugin and siblings by itself, run from another folder.
expect_host_runs_alone(${prefix}/bin/netconnect-host installed)

# 2. Every installed header compiles on its own: nothing it needs was left behind.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*.h)
foreach(header ${headers})
  file(WRITE ${WORK_DIR}/header_check.cpp "#include <${header}>\n")
  run("compiling ${header} alone" ${CXX} -std=c++20 -fsyntax-only -I${prefix}/include
      ${WORK_DIR}/header_check.cpp)
endforeach()

# 3. The out-of-tree sibling back-end, through find_package.
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}")
run("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run("the consumer's own test" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/consumer ctest --output-on-failure)

# 4. The installed host routes to the consumer's back-end: its Connect refuses (exit 1,
#    result false) where the simulated one accepts, and the WLAN records are its own.
set(host ${prefix}/bin/netconnect-host)
set(backend ${WORK_DIR}/consumer/libconsumer_wlan.so)
execute_process(COMMAND ${host} --json --backend wlan=${backend} connect --type wlan
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "connect through the consumer's back-end: exit ${rc}, expected 1\n${out}\n${err}")
endif()
string(JSON result GET "${out}" result)
if(NOT result STREQUAL "OFF")
  message(FATAL_ERROR "the consumer's back-end refuses to connect, yet the service answered ${result}\n${out}")
endif()
run("status through the consumer's back-end" ${host} --json --backend wlan=${backend} status)
string(JSON first GET "${RUN_OUT}" status 0 profile)
string(JSON last GET "${RUN_OUT}" status 1 profile)
if(NOT first STREQUAL "Consumer WLAN" OR NOT last STREQUAL "LTE Data")
  message(FATAL_ERROR "the merged status list does not hold the consumer's record before NDIS's:\n${RUN_OUT}")
endif()
execute_process(COMMAND ${host} --trace --backend wlan=${backend} connect --type 1 ERROR_VARIABLE err OUTPUT_QUIET)
string(FIND "${err}" "trace: plugin -> wlan: Connect(param=block, type=1) = false" at)
if(at EQUAL -1)
  message(FATAL_ERROR "--trace does not show the call to the consumer's back-end:\n${err}")
endif()

# 5. A program linked against the installed library, as CMake and as pkg-config build it.
run("the consumer's program" ${WORK_DIR}/consumer/consumer_identity)
if(NOT RUN_OUT STREQUAL "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E NetConnectPlugin 257\n")
  message(FATAL_ERROR "unexpected identity: ${RUN_OUT}")
endif()
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" pkg-config --cflags --libs "NetConnectPlugin >= ${VERSION}")
separate_arguments(pc_flags UNIX_COMMAND "${RUN_OUT}")
separate_arguments(exe_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
run("building with pkg-config" ${CXX} -std=c++20 ${cxx_flags} ${CONSUMER_DIR}/consumer_identity.cpp ${pc_flags}
    ${exe_flags} -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/identity_pc)
run("the pkg-config program" ${WORK_DIR}/identity_pc)
# The back-end author's kit through pkg-config: a delivery links the shared count and sees it.
file(WRITE ${WORK_DIR}/delivery_pc.cpp [=[
#include <netconnect/delivery/sink_registry.h>
int main() {
  int sink = 0;
  netconnect::platform::SinkRegistry<int> sinks;
  sinks.Register(&sink);
  sinks.Deliver([](int* s) { *s = netconnect::platform::ThisThreadIsDelivering() ? 1 : 2; });
  return sink == 1 && !netconnect::platform::ThisThreadIsDelivering() ? 0 : 1;
}
]=])
run("pkg-config of the delivery rule" pkg-config --cflags --libs "NetConnectDelivery >= ${VERSION}")
separate_arguments(delivery_flags UNIX_COMMAND "${RUN_OUT}")
run("building with the delivery rule's pkg-config" ${CXX} -std=c++20 ${cxx_flags} ${WORK_DIR}/delivery_pc.cpp
    ${delivery_flags} ${exe_flags} -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/delivery_pc)
run("the delivery rule's pkg-config program" ${WORK_DIR}/delivery_pc)

# 6. The build tree's own export serves the same consumer.
run("configuring against the build tree" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer_build_tree
    -G ${GENERATOR} -DNetConnectPlugin_DIR=${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}")
run("building against the build tree" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer_build_tree)

# 7. The library's components alone leave the platform out: the runtime libraries, then
#    what builds against them.
run("installing the libraries alone" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/library_only
    --component NetConnectPlugin)
expect_file(${WORK_DIR}/library_only/lib/libNetConnectPlugin.so.1)
expect_file(${WORK_DIR}/library_only/lib/libncdelivery.so.1)  # the back-end author's kit comes with it
foreach(file lib/libNetConnectPlugin.so include/netconnect/netconnect.h)
  if(EXISTS ${WORK_DIR}/library_only/${file})
    message(FATAL_ERROR "the runtime component installs ${file} of the development files")
  endif()
endforeach()
run("installing the development files" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/library_only
    --component development)
expect_file(${WORK_DIR}/library_only/lib/libNetConnectPlugin.so)
expect_file(${WORK_DIR}/library_only/include/netconnect/netconnect.h)
foreach(file bin/netconnect-host lib/netconnect/libncsim.so.1 lib/netconnect/libsim_wlan.so)
  if(EXISTS ${WORK_DIR}/library_only/${file})
    message(FATAL_ERROR "the library's component installs ${file} of the platform")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "package: installed, consumed through find_package and pkg-config, back-end loaded and traced")

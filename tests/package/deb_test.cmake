# Run by ctest (see CMakeLists.txt): configures and builds the installed parts of the
# project for /usr, as a Debian package is built, packs it with cpack, unpacks it with
# dpkg-deb -x into a temporary root (nothing is installed on the machine) and runs the
# unpacked netconnect-host from there.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root)
# No tests and no build type: only what the package holds, compiled as fast as it goes.
set(BUILD_DIR ${WORK_DIR}/build)
run("configuring for /usr" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_INSTALL_PREFIX=/usr -DNETCONNECT_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=)
run("building for /usr" ${CMAKE_COMMAND} --build ${BUILD_DIR})
# Debian's multiarch library folder, as GNUInstallDirs chose it for /usr.
run("the multiarch tuple" dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${RUN_OUT}" multiarch)
set(libdir lib/${multiarch})
run("cpack" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
file(GLOB debs ${WORK_DIR}/out/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} .deb files, expected one: ${debs}")
endif()

# Declared runtime dependencies: the C and C++ runtimes and SQLite, which libCommon links.
run("reading the package's control fields" dpkg-deb -f ${debs} Package Version Depends)
foreach(dependency libc6 libstdc\\+\\+6 libsqlite3-0)
  if(NOT RUN_OUT MATCHES "Depends:.*${dependency}")
    message(FATAL_ERROR "the package does not depend on ${dependency}:\n${RUN_OUT}")
  endif()
endforeach()
if(NOT RUN_OUT MATCHES "Version: ${VERSION}")
  message(FATAL_ERROR "the package's version is not ${VERSION}:\n${RUN_OUT}")
endif()

run("unpacking" dpkg-deb -x ${debs} ${WORK_DIR}/root)
set(usr ${WORK_DIR}/root/usr)
foreach(file bin/netconnect-host ${libdir}/libNetConnectPlugin.so.1 ${libdir}/libCommon.so.1 ${libdir}/libncsim.so.1
             ${libdir}/libncdelivery.so.1 ${libdir}/netconnect/libsim_wlan.so include/netconnect/netconnect.h
             ${libdir}/pkgconfig/NetConnectPlugin.pc ${libdir}/cmake/NetConnectPlugin/NetConnectPluginConfig.cmake
             share/man/man1/netconnect-host.1.gz share/doc/netconnect-plugin/copyright
             share/doc/netconnect-plugin/backend-delivery-rule.md
             share/NetConnectPlugin/scenarios/default.json)
  if(NOT EXISTS ${usr}/${file})
    message(FATAL_ERROR "the package lacks /usr/${file}")
  endif()
endforeach()
# The package holds exactly what an install under /usr writes: the man page, the shell
# completion and whatever else the build installs come along, and nothing else.
run("installing under /usr into a staging folder"
    ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}/staged ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr)
file(GLOB_RECURSE staged RELATIVE ${WORK_DIR}/staged ${WORK_DIR}/staged/*)
file(GLOB_RECURSE packed RELATIVE ${WORK_DIR}/root ${WORK_DIR}/root/*)
list(SORT staged)
list(SORT packed)
if(NOT staged STREQUAL packed)
  set(only_staged ${staged})
  list(REMOVE_ITEM only_staged ${packed})
  set(only_packed ${packed})
  list(REMOVE_ITEM only_packed ${staged})
  message(FATAL_ERROR "the package and the install differ\ninstalled, not packed: ${only_staged}\n"
                      "packed, not installed: ${only_packed}")
endif()
file(GLOB doc_folders LIST_DIRECTORIES true ${usr}/share/doc/*)
if(NOT doc_folders STREQUAL "${usr}/share/doc/netconnect-plugin")
  message(FATAL_ERROR "documents outside share/doc/netconnect-plugin: ${doc_folders}")
endif()
file(GLOB stray_libraries ${usr}/lib/*.so*)
if(stray_libraries)
  message(FATAL_ERROR "libraries outside the multiarch folder ${libdir}: ${stray_libraries}")
endif()
# The man page is gzip data that man can read back.
run("reading the compressed man page" gzip -dc ${usr}/share/man/man1/netconnect-host.1.gz)
if(NOT RUN_OUT MATCHES "\n\\.TH NETCONNECT-HOST 1 ")
  message(FATAL_ERROR "the compressed man page holds no manual page:\n${RUN_OUT}")
endif()
file(GLOB outside LIST_DIRECTORIES true RELATIVE ${WORK_DIR}/root ${WORK_DIR}/root/*)
if(NOT outside STREQUAL "usr")
  message(FATAL_ERROR "the package puts files outside /usr: ${outside}")
endif()

# The unpacked host finds the unpacked plugin and siblings by itself.
run("the unpacked identity" ${BARE_HOST_ENV} ${usr}/bin/netconnect-host identity)
if(NOT RUN_OUT MATCHES "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E")
  message(FATAL_ERROR "the unpacked host printed no identity of the plugin:\n${RUN_OUT}")
endif()
expect_host_runs_alone(${usr}/bin/netconnect-host unpacked)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "package: .deb built, unpacked and run")

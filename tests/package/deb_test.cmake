# Run by ctest (see CMakeLists.txt): configures and builds the `package` preset (only
# what the packages hold, for /usr, full RELRO and BINDNOW), packs the three Debian
# packages with cpack, has lintian judge each, unpacks them with dpkg-deb -x into a
# temporary root (nothing is installed on the machine) and runs the unpacked
# netconnect-host from there.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root)
set(BUILD_DIR ${WORK_DIR}/build)
run("configuring the package preset" ${CMAKE_COMMAND} -E chdir ${SOURCE_DIR} ${CMAKE_COMMAND} --preset package
    -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CXX})
run("building the package preset" ${CMAKE_COMMAND} --build ${BUILD_DIR})
# Only what the packages hold is built: no test, benchmark or fuzz target.
foreach(folder tests bench fuzz)
  if(EXISTS ${BUILD_DIR}/${folder})
    message(FATAL_ERROR "building the packages configured ${folder}/ as well")
  endif()
endforeach()
run("the multiarch tuple" dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${RUN_OUT}" multiarch)
set(libdir lib/${multiarch})
run("cpack" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
set(runtime libnetconnectplugin1)
set(dev libnetconnectplugin-dev)
set(tools netconnect-host)
file(GLOB debs RELATIVE ${WORK_DIR}/out ${WORK_DIR}/out/*.deb)
list(SORT debs)
run("the host's architecture" dpkg --print-architecture)
string(STRIP "${RUN_OUT}" arch)
set(expected ${dev}_${VERSION}-1_${arch}.deb ${runtime}_${VERSION}-1_${arch}.deb ${tools}_${VERSION}-1_${arch}.deb)
if(NOT debs STREQUAL expected)
  message(FATAL_ERROR "cpack made ${debs}, expected ${expected}")
endif()

# lintian: no error and no warning on any package (overrides carry their reason).
foreach(package ${runtime} ${dev} ${tools})
  set(deb ${WORK_DIR}/out/${package}_${VERSION}-1_${arch}.deb)
  execute_process(COMMAND lintian --tag-display-limit 0 ${deb} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian on ${package} (exit ${rc}):\n${out}\n${err}")
  endif()
  set(deb_${package} ${deb})
endforeach()

# Control fields: the runtime package depends on the C and C++ runtimes and SQLite, the
# others on the runtime package of the same release.
run("reading the runtime package's fields" dpkg-deb -f ${deb_${runtime}} Version Depends Section)
foreach(pattern "Depends:.*libc6" "Depends:.*libstdc\\+\\+6" "Depends:.*libsqlite3-0" "Version: ${VERSION}-1"
                "Section: libs")
  if(NOT RUN_OUT MATCHES "${pattern}")
    message(FATAL_ERROR "the runtime package's control lacks ${pattern}:\n${RUN_OUT}")
  endif()
endforeach()
foreach(package ${dev} ${tools})
  run("reading ${package}'s fields" dpkg-deb -f ${deb_${package}} Depends)
  if(NOT RUN_OUT MATCHES "${runtime} \\(= ${VERSION}-1\\)")
    message(FATAL_ERROR "${package} does not depend on ${runtime} of its own release:\n${RUN_OUT}")
  endif()
endforeach()
# The runtime package tells dpkg how to depend on each library and runs ldconfig through
# the trigger, with no maintainer script of its own.
run("the runtime package's control files" dpkg-deb -e ${deb_${runtime}} ${WORK_DIR}/control)
file(READ ${WORK_DIR}/control/shlibs shlibs)
foreach(library NetConnectPlugin Common ncdelivery)
  if(NOT shlibs MATCHES "(^|\n)lib${library} 1 ${runtime} \\(>= ${VERSION}\\)\n")
    message(FATAL_ERROR "the shlibs file has no entry for lib${library}:\n${shlibs}")
  endif()
endforeach()
file(READ ${WORK_DIR}/control/triggers triggers)
if(NOT triggers STREQUAL "activate-noawait ldconfig\n")
  message(FATAL_ERROR "the runtime package's triggers are not the ldconfig trigger:\n${triggers}")
endif()
foreach(script preinst postinst prerm postrm)
  if(EXISTS ${WORK_DIR}/control/${script})
    message(FATAL_ERROR "the runtime package carries a ${script}")
  endif()
endforeach()

foreach(package ${runtime} ${dev} ${tools})
  run("unpacking ${package}" dpkg-deb -x ${deb_${package}} ${WORK_DIR}/root)
  run("listing ${package}" dpkg-deb -c ${deb_${package}})
  string(REGEX MATCHALL " \\./usr/[^ \n]+" paths "${RUN_OUT}")
  list(TRANSFORM paths REPLACE "^ \\./usr/" "")
  set(contents_${package} ${paths})
endforeach()
set(usr ${WORK_DIR}/root/usr)
# Each file in the package that should hold it, and in no other.
set(holds_${runtime} ${libdir}/libNetConnectPlugin.so.1 ${libdir}/libCommon.so.1 ${libdir}/libncdelivery.so.1)
set(holds_${dev} ${libdir}/libNetConnectPlugin.so ${libdir}/libncdelivery.so include/netconnect/netconnect.h
    ${libdir}/pkgconfig/NetConnectPlugin.pc ${libdir}/cmake/NetConnectPlugin/NetConnectPluginConfig.cmake)
set(holds_${tools} bin/netconnect-host ${libdir}/netconnect/libncsim.so.1 ${libdir}/netconnect/libsim_wlan.so
    share/man/man1/netconnect-host.1.gz share/bash-completion/completions/netconnect-host
    share/NetConnectPlugin/scenarios/default.json share/doc/netconnect-host/backend-delivery-rule.md)
foreach(package ${runtime} ${dev} ${tools})
  list(APPEND holds_${package} share/doc/${package}/copyright share/doc/${package}/changelog.Debian.gz)
  foreach(file ${holds_${package}})
    foreach(other ${runtime} ${dev} ${tools})
      list(FIND contents_${other} ${file} at)
      if(other STREQUAL package AND at EQUAL -1)
        message(FATAL_ERROR "${package} lacks /usr/${file}:\n${contents_${package}}")
      elseif(NOT other STREQUAL package AND NOT at EQUAL -1)
        message(FATAL_ERROR "${other} holds /usr/${file}, which belongs in ${package}")
      endif()
    endforeach()
  endforeach()
endforeach()
# Full RELRO and BINDNOW on the programs and libraries.
foreach(file bin/netconnect-host ${libdir}/libNetConnectPlugin.so.1 ${libdir}/netconnect/libsim_wlan.so)
  run("reading the dynamic section of ${file}" readelf -d -l ${usr}/${file})
  if(NOT RUN_OUT MATCHES "GNU_RELRO" OR NOT RUN_OUT MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW")
    message(FATAL_ERROR "/usr/${file} is not linked with full RELRO and BINDNOW:\n${RUN_OUT}")
  endif()
endforeach()
# The changelog is the project's, and the copyright states the licence.
run("reading the packed changelog" gzip -dc ${usr}/share/doc/${runtime}/changelog.Debian.gz)
if(NOT RUN_OUT MATCHES "^netconnect-plugin \\(${VERSION}-1\\) ")
  message(FATAL_ERROR "the packed changelog does not begin with ${VERSION}-1:\n${RUN_OUT}")
endif()
file(READ ${usr}/share/doc/${tools}/copyright copyright)
if(NOT copyright MATCHES "\nLicense: MIT\n" OR NOT copyright MATCHES "\nCopyright: [0-9]+ the NetConnect authors\n")
  message(FATAL_ERROR "the copyright file states no MIT licence of the NetConnect authors:\n${copyright}")
endif()

# Together the packages hold exactly what an install under /usr writes.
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
  message(FATAL_ERROR "the packages and the install differ\ninstalled, not packed: ${only_staged}\n"
                      "packed, not installed: ${only_packed}")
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
  message(FATAL_ERROR "the packages put files outside /usr: ${outside}")
endif()

# The unpacked host finds the unpacked plugin and siblings by itself.
run("the unpacked identity" ${BARE_HOST_ENV} ${usr}/bin/netconnect-host identity)
if(NOT RUN_OUT MATCHES "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E")
  message(FATAL_ERROR "the unpacked host printed no identity of the plugin:\n${RUN_OUT}")
endif()
expect_host_runs_alone(${usr}/bin/netconnect-host unpacked)

# What installing the host alone brings (it and what it depends on, no development
# package) runs as well: the host must not need the development package's links.
foreach(package ${tools} ${runtime})
  run("unpacking ${package} alone with what it needs" dpkg-deb -x ${deb_${package}} ${WORK_DIR}/host-only)
endforeach()
run("the identity of the host installed without the development package"
    ${BARE_HOST_ENV} ${WORK_DIR}/host-only/usr/bin/netconnect-host identity)
if(NOT RUN_OUT MATCHES "84CC0B43-5AEB-4de3-9FA1-98B97D73E13E")
  message(FATAL_ERROR "the host installed without the development package printed no identity:\n${RUN_OUT}")
endif()
expect_host_runs_alone(${WORK_DIR}/host-only/usr/bin/netconnect-host "installed without the development package")
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "package: three .deb built, lintian clean, unpacked and run")

# SPDX-License-Identifier: MIT
# The Debian packages, one per install component, from a build configured for /usr so
# that GNUInstallDirs puts the libraries in the multiarch folder (lib/x86_64-linux-gnu)
# and the host is built to look for them there. The `package` workflow preset configures,
# builds only what the packages hold and packs them into build/package/:
#   cmake --workflow --preset package
#   libnetconnectplugin1      NetConnectPlugin: the shared libraries, named after
#                             libNetConnectPlugin's SONAME; shlibs and an ldconfig trigger
#   libnetconnectplugin-dev   development: headers, CMake and pkg-config files, the .so links
#   netconnect-host           platform: the host, its private libraries and sibling modules,
#                             the scenarios, the man page and the bash completion
# Binaries are stripped (no debug package); the runtime dependencies are read from the
# binaries by dpkg-shlibdeps. Each package carries the copyright (machine-readable) and
# the changelog in its own share/doc/<package>/.
set(NETCONNECT_DEB_RUNTIME libnetconnectplugin1)
set(NETCONNECT_DEB_DEV libnetconnectplugin-dev)
set(NETCONNECT_DEB_TOOLS netconnect-host)

# Debian keeps the changelog gzip-compressed and without a time stamp, so the same
# entry always packs to the same bytes.
set(NETCONNECT_DEB_CHANGELOG ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz)
find_program(NETCONNECT_GZIP gzip REQUIRED)
execute_process(COMMAND ${NETCONNECT_GZIP} -9 -n -c ${NETCONNECT_CHANGELOG} OUTPUT_FILE ${NETCONNECT_DEB_CHANGELOG}
                COMMAND_ERROR_IS_FATAL ANY)
foreach(component_and_package NetConnectPlugin:${NETCONNECT_DEB_RUNTIME} development:${NETCONNECT_DEB_DEV}
                              platform:${NETCONNECT_DEB_TOOLS})
  string(REPLACE ":" ";" component_and_package ${component_and_package})
  list(GET component_and_package 0 component)
  list(GET component_and_package 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${NETCONNECT_DEB_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides/${package}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
endforeach()

# The libraries' shlibs: a program built against them depends on this release or later.
set(NETCONNECT_DEB_SHLIBS ${PROJECT_BINARY_DIR}/package/shlibs)
set(shlibs "")
foreach(library NetConnectPlugin Common ncdelivery)
  get_target_property(soversion ${library} SOVERSION)
  get_target_property(name ${library} OUTPUT_NAME)
  if(NOT name)
    set(name ${library})
  endif()
  string(APPEND shlibs "lib${name} ${soversion} ${NETCONNECT_DEB_RUNTIME} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${NETCONNECT_DEB_SHLIBS} "${shlibs}")

set(CPACK_PACKAGE_NAME netconnect-plugin)
set(CPACK_PACKAGE_VENDOR "the NetConnect authors")
set(CPACK_PACKAGE_CONTACT "NetConnect maintainers <maintainers@netconnect.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL NetConnectPlugin development platform)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${NETCONNECT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in the build tree's library folders, not in a dependency:
# the packages among themselves depend through the component dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib ${PROJECT_BINARY_DIR}/lib/netconnect)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_NETCONNECTPLUGIN_PACKAGE_NAME ${NETCONNECT_DEB_RUNTIME})
set(CPACK_DEBIAN_NETCONNECTPLUGIN_PACKAGE_SECTION libs)
# libCommon loads SQLite on its first settings call rather than linking it, so the
# dependency scan cannot see it: the oldest release with every call it takes.
set(CPACK_DEBIAN_NETCONNECTPLUGIN_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.16)")
set(CPACK_DEBIAN_NETCONNECTPLUGIN_PACKAGE_CONTROL_EXTRA ${NETCONNECT_DEB_SHLIBS}
    ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
string(CONCAT CPACK_DEBIAN_NETCONNECTPLUGIN_DESCRIPTION
    "network-connection service plugin library\n"
    "NetConnectPlugin routes connection requests to dial-up, WLAN and NDIS\n"
    "back-ends and merges their status and device lists. This package holds\n"
    "the library, libCommon it links and libncdelivery, the delivery rule\n"
    "every back-end reports its events by.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${NETCONNECT_DEB_DEV})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS NetConnectPlugin)
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "network-connection service plugin library (development files)\n"
    "The public headers of NetConnectPlugin and of the back-end author's kit,\n"
    "the CMake package (find_package(NetConnectPlugin)), the pkg-config files\n"
    "NetConnectPlugin.pc and NetConnectDelivery.pc, and the links to build\n"
    "against the libraries.")

set(CPACK_DEBIAN_PLATFORM_PACKAGE_NAME ${NETCONNECT_DEB_TOOLS})
set(CPACK_COMPONENT_PLATFORM_DEPENDS NetConnectPlugin)
# Only to read the manual page; nothing in the package runs it.
set(CPACK_DEBIAN_PLATFORM_PACKAGE_SUGGESTS "man-db")
string(CONCAT CPACK_DEBIAN_PLATFORM_DESCRIPTION
    "command-line host of the network-connection service plugin\n"
    "netconnect-host loads NetConnectPlugin as a host does and drives it\n"
    "against simulated sibling plugins that follow a scenario, against the\n"
    "real back-ends of this machine or against sibling plugins of your own,\n"
    "and checks such plugins against the contract. The package holds the\n"
    "host, the sibling modules, the example scenarios, the manual page and\n"
    "the bash completion.")

# CPack calls ldconfig from maintainer scripts it writes for every package with
# libraries in /usr/lib; the runtime package's trigger does that job instead.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianDropLdconfigScripts.cmake)
include(CPack)

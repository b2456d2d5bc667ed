# SPDX-License-Identifier: MIT
# Install rules. Three components, one Debian package each:
#   NetConnectPlugin  the shared libraries: the plugin, libCommon it links and the
#                     back-end author's libncdelivery (their SONAME files and links);
#   development       the public headers, the CMake package (find_package(NetConnectPlugin
#                     CONFIG) -> NetConnect::NetConnectPlugin, NetConnect::Delivery), the
#                     pkg-config files and the unversioned .so links to build against;
#   platform          the stand-in platform for sibling authors: netconnect-host, its
#                     private libraries libncsim and libncmodem and the sibling modules
#                     (lib/netconnect/), the scenarios, the man page and the completion.
# `cmake --install build` installs all; `--component NAME` one of them.
include(CMakePackageConfigHelpers)

set(NETCONNECT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NetConnectPlugin)
file(RELATIVE_PATH NETCONNECT_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

# ---- the library ----------------------------------------------------------

# Installed side by side: the plugin finds libCommon next to itself.
netconnect_runpath(NetConnectPlugin .)
# libCommon and libncdelivery need no library of ours: no RUNPATH, built or installed.
set_target_properties(Common ncdelivery PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
set_target_properties(NetConnectHeaders PROPERTIES EXPORT_NAME Headers)

# The public headers are the HEADERS file set of NetConnectHeaders (include/CMakeLists.txt):
# they land under include/netconnect/, and nothing else of the tree does.
install(TARGETS NetConnectPlugin Common NetConnectHeaders ncdelivery
        EXPORT NetConnectPluginTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT NetConnectPlugin NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT NetConnectPlugin
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The CMake package: installed, and also exported from the build tree so a sibling
# can build against a build directory (-DNetConnectPlugin_DIR=build/debug).
install(EXPORT NetConnectPluginTargets
        NAMESPACE NetConnect::
        DESTINATION ${NETCONNECT_PACKAGE_DIR}
        COMPONENT development)
export(EXPORT NetConnectPluginTargets
       NAMESPACE NetConnect::
       FILE ${PROJECT_BINARY_DIR}/NetConnectPluginTargets.cmake)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NetConnectPluginConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/NetConnectPluginConfig.cmake
                              INSTALL_DESTINATION ${NETCONNECT_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NetConnectPluginConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/NetConnectPluginConfig.cmake
              ${PROJECT_BINARY_DIR}/NetConnectPluginConfigVersion.cmake
        DESTINATION ${NETCONNECT_PACKAGE_DIR}
        COMPONENT development)
# The build tree's own config: the targets file written by export() above.
file(WRITE ${PROJECT_BINARY_DIR}/NetConnectPluginConfig.cmake
     "# NetConnectPlugin from its build tree (not installed).\n"
     "include(CMakeFindDependencyMacro)\n"
     "find_dependency(Threads)\n"
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/NetConnectPluginTargets.cmake\")\n")

# pkg-config: NetConnectPlugin.pc, relative to where it lies so --prefix may move it.
file(RELATIVE_PATH NETCONNECT_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" NETCONNECT_PC_TO_PREFIX "${NETCONNECT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/NetConnectPlugin.pc.in ${PROJECT_BINARY_DIR}/package/NetConnectPlugin.pc
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/NetConnectDelivery.pc.in ${PROJECT_BINARY_DIR}/package/NetConnectDelivery.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/NetConnectPlugin.pc ${PROJECT_BINARY_DIR}/package/NetConnectDelivery.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# ---- the stand-in platform ------------------------------------------------

if(TARGET netconnect-host)
  # The sibling modules install themselves (netconnect_sibling_module, in lib/netconnect/).
  # The host finds its libraries through its RPATH and, for dlopen, relative to itself.
  set(host_layout "")
  if(NOT NETCONNECT_BIN_TO_LIB STREQUAL "../lib")
    set(host_layout INSTALL_ONLY)  # a multiarch library folder exists only once installed
  endif()
  netconnect_runpath(netconnect-host ${host_layout} ${NETCONNECT_BIN_TO_LIB}
                     ${NETCONNECT_BIN_TO_LIB}/${NETCONNECT_SIBLING_SUBDIR})
  install(TARGETS netconnect-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT platform)
  # The platform's own shared library lies with the modules that link it, out of the
  # linker's search path: nothing outside the host builds against it, so no .so link.
  # Built in lib/: $ORIGIN there, $ORIGIN/.. once installed.
  netconnect_runpath(ncsim .. .)
  install(TARGETS ncsim LIBRARY DESTINATION ${NETCONNECT_SIBLING_INSTALL_DIR} COMPONENT platform NAMELINK_SKIP)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenarios/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/NetConnectPlugin/scenarios
          COMPONENT platform FILES_MATCHING PATTERN "*.json")
  install(FILES ${PROJECT_SOURCE_DIR}/docs/scenario-format.md ${PROJECT_SOURCE_DIR}/docs/json-output.md
                ${PROJECT_SOURCE_DIR}/docs/trace-format.md ${PROJECT_SOURCE_DIR}/docs/backend-delivery-rule.md
                ${PROJECT_SOURCE_DIR}/docs/http-api.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT platform)
  if(NETCONNECT_MAN_PAGE_INSTALLED)
    install(FILES ${NETCONNECT_MAN_PAGE_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT platform)
  endif()
  if(NETCONNECT_BASH_COMPLETION)
    install(FILES ${NETCONNECT_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            COMPONENT platform)
  endif()
endif()

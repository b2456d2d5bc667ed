# Install rules. Two components:
#   NetConnectPlugin  the library, libCommon it links, the public headers, the CMake
#                     package (find_package(NetConnectPlugin CONFIG) ->
#                     NetConnect::NetConnectPlugin) and a pkg-config file;
#   platform          the stand-in platform for sibling authors: netconnect-host, the
#                     simulated siblings and libncsim, the scenarios and the man page.
# `cmake --install build` installs both; `--component NAME` one of them.
include(CMakePackageConfigHelpers)

set(NETCONNECT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NetConnectPlugin)
set(NETCONNECT_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/NetConnectPlugin)
file(RELATIVE_PATH NETCONNECT_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

# ---- the library ----------------------------------------------------------

# The headers use C++20; whoever includes them must compile as C++20 too.
target_compile_features(NetConnectPlugin INTERFACE cxx_std_20)
# Installed side by side: the plugin finds libCommon next to itself.
set_target_properties(NetConnectPlugin PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS NetConnectPlugin Common
        EXPORT NetConnectPluginTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT NetConnectPlugin
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT NetConnectPlugin
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT NetConnectPlugin)

# Public headers: everything in plugin/ (the interface catalogue, records, contracts,
# export macros, UTF-16 string), each subsystem header that declares exported names or
# gathers such headers, and whatever those include. Internal headers stay behind, and
# a header added later is picked up by the same rule.
function(netconnect_public_headers out)
  file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/plugin/*.h)
  set(candidates "")
  foreach(subsystem service recordset logic util parameter)
    file(GLOB found RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${subsystem}/*.h)
    list(APPEND candidates ${found})
  endforeach()
  foreach(header ${candidates})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} exported REGEX "NETCONNECT_API|NETCONNECT_ENTRY")
    if(exported)
      list(APPEND headers ${header})
    endif()
  endforeach()
  # Gathering headers of a subsystem (parameter/parameters.h) and the closure of includes.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(header ${candidates})
      if(header IN_LIST headers)
        continue()
      endif()
      file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
        get_filename_component(dir ${included} DIRECTORY)
        if(included IN_LIST headers AND NOT dir STREQUAL "plugin" AND NOT dir STREQUAL "plugin/contracts")
          list(APPEND headers ${header})
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
    foreach(header ${headers})
      file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
        if(EXISTS ${PROJECT_SOURCE_DIR}/${included} AND NOT included IN_LIST headers)
          if(included MATCHES "^platform/")
            message(FATAL_ERROR "public header ${header} includes ${included} of the stand-in platform")
          endif()
          list(APPEND headers ${included})
          set(changed TRUE)
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES headers)
  list(SORT headers)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

netconnect_public_headers(NETCONNECT_PUBLIC_HEADERS)
foreach(header ${NETCONNECT_PUBLIC_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${NETCONNECT_INCLUDE_DIR}/${dir}
          COMPONENT NetConnectPlugin)
endforeach()

# The CMake package: installed, and also exported from the build tree so a sibling
# can build against a build directory (-DNetConnectPlugin_DIR=build/debug).
install(EXPORT NetConnectPluginTargets
        NAMESPACE NetConnect::
        DESTINATION ${NETCONNECT_PACKAGE_DIR}
        COMPONENT NetConnectPlugin)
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
        COMPONENT NetConnectPlugin)
# The build tree's own config: the targets file written by export() above.
file(WRITE ${PROJECT_BINARY_DIR}/NetConnectPluginConfig.cmake
     "# NetConnectPlugin from its build tree (not installed).\n"
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/NetConnectPluginTargets.cmake\")\n")

# pkg-config: NetConnectPlugin.pc, relative to where it lies so --prefix may move it.
file(RELATIVE_PATH NETCONNECT_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" NETCONNECT_PC_TO_PREFIX "${NETCONNECT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/NetConnectPlugin.pc.in ${PROJECT_BINARY_DIR}/package/NetConnectPlugin.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/NetConnectPlugin.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT NetConnectPlugin)

# ---- the stand-in platform ------------------------------------------------

if(TARGET netconnect-host)
  # The simulated siblings are the plugin libraries (MODULE) made in platform/siblings.
  get_property(sibling_targets DIRECTORY ${PROJECT_SOURCE_DIR}/platform/siblings PROPERTY BUILDSYSTEM_TARGETS)
  set(NETCONNECT_SIM_PLUGINS "")
  foreach(target ${sibling_targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      list(APPEND NETCONNECT_SIM_PLUGINS ${target})
    endif()
  endforeach()
  # The host finds its libraries through its RPATH and, for dlopen, relative to itself.
  set_target_properties(netconnect-host PROPERTIES INSTALL_RPATH "$ORIGIN/${NETCONNECT_BIN_TO_LIB}")
  set_target_properties(ncsim ${NETCONNECT_SIM_PLUGINS} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS netconnect-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT platform)
  install(TARGETS ncsim ${NETCONNECT_SIM_PLUGINS}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenarios/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/NetConnectPlugin/scenarios
          COMPONENT platform FILES_MATCHING PATTERN "*.json")
  install(FILES ${PROJECT_SOURCE_DIR}/docs/scenario-format.md ${PROJECT_SOURCE_DIR}/docs/json-output.md
                ${PROJECT_SOURCE_DIR}/docs/trace-format.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT platform)
  if(NETCONNECT_MAN_PAGE)
    install(FILES ${NETCONNECT_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT platform)
  endif()
endif()

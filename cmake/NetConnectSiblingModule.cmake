# Sibling plugin modules: the back-ends and other sibling plugins netconnect-host loads
# with dlopen (the simulated ones in platform/siblings, the real ones in backends/).
# They live in a folder of their own under the library folder, in the build tree and
# installed alike, so the host finds them the same way from either:
#   build/<preset>/lib/netconnect/        <prefix>/lib/netconnect/
#
#   netconnect_sibling_module(target)   for a MODULE library target: lib prefix, output
#                                       and install folder, RPATH, install rule
set(NETCONNECT_SIBLING_SUBDIR netconnect)
set(NETCONNECT_SIBLING_BUILD_DIR ${PROJECT_BINARY_DIR}/lib/${NETCONNECT_SIBLING_SUBDIR})
set(NETCONNECT_SIBLING_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/${NETCONNECT_SIBLING_SUBDIR})

function(netconnect_sibling_module target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "MODULE_LIBRARY")
    message(FATAL_ERROR "netconnect_sibling_module(${target}): a sibling is a MODULE library, not ${type}")
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  # The host loads "lib<role>.so" files; $ORIGIN/.. is the library folder with the
  # plugin and libCommon, $ORIGIN holds the platform's libncsim and libncmodem.
  set_target_properties(${target} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${NETCONNECT_SIBLING_BUILD_DIR})
  netconnect_runpath(${target} .. .)
  if(NETCONNECT_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION ${NETCONNECT_SIBLING_INSTALL_DIR} COMPONENT platform)
  endif()
endfunction()

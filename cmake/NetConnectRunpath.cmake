# netconnect_runpath(TARGET [INSTALL_ONLY] DIR...): TARGET finds its libraries in
# $ORIGIN/DIR for each DIR ("." is $ORIGIN itself). The build tree keeps the install
# tree's layout (bin/, lib/, lib/netconnect/), so the target is linked once with that
# RUNPATH and installed as it is. INSTALL_ONLY says the folders hold only once installed
# (a multiarch library folder): CMake then links the target with the build folder and
# rewrites that on install, and the build tree's copy carries the trailing ':' (the
# current directory) that CMake pads a rewritable RUNPATH with.
function(netconnect_runpath target)
  cmake_parse_arguments(ARG "INSTALL_ONLY" "" "" ${ARGN})
  set(paths "")
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(dir STREQUAL ".")
      list(APPEND paths "$ORIGIN")
    else()
      list(APPEND paths "$ORIGIN/${dir}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${paths}")
  if(NOT ARG_INSTALL_ONLY)
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
endfunction()

# The plugin object builds on the service and the carrier logic, never the other way
# round: no file of service/ or logic/ may include the plugin object's header.
# Run as: cmake -DSOURCE_DIR=<tree> -P include_layers.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/service/*.cpp ${SOURCE_DIR}/service/*.h
                          ${SOURCE_DIR}/logic/*.cpp ${SOURCE_DIR}/logic/*.h)
if(NOT sources)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}: the check would check nothing")
endif()
set(offenders "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^#include [<\"](netconnect/CNetConnectPlugin\\.h|plugin/)")
  if(lines)
    list(APPEND offenders "${source}: ${lines}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "service/ and logic/ must reach the container through logic/host_container.h:\n  ${text}")
endif()

# cmake -DHOST=netconnect-host -DOUTPUT=netconnect-host.1 [-DFLAG=--man] -P WriteManPage.cmake
# Writes what the tool prints for FLAG (--man: the man page; --bash-completion: the
# completion script), both from its own command model.
if(NOT FLAG)
  set(FLAG --man)
endif()
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${HOST}" ${FLAG} OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${HOST} ${FLAG} failed: ${rc}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# expect_no_empty_runpath(FILE...): every FILE's RUNPATH (and RPATH) names folders only.
# An empty entry, as a leading, trailing or doubled ':' writes it, makes the loader search
# the current directory: each start then probes the user's working folder for every library.
function(expect_no_empty_runpath)
  foreach(file ${ARGN})
    execute_process(COMMAND readelf -d ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "readelf -d ${file} failed (${rc}):\n${err}")
    endif()
    string(REGEX MATCHALL "Library r(un)?path: \\[[^]\n]*\\]" paths "${out}")
    foreach(path ${paths})
      string(REGEX REPLACE "^Library r(un)?path: \\[(.*)\\]$" "\\2" value "${path}")
      if(value STREQUAL "" OR value MATCHES "^:" OR value MATCHES ":$" OR value MATCHES "::")
        message(FATAL_ERROR "${file} has an empty search path entry, the current directory: [${value}]")
      endif()
    endforeach()
  endforeach()
endfunction()

# One place for the warning set, applied per target so third-party code is left alone.
function(netconnect_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(NETCONNECT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

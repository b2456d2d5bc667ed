# One place for the warning set, applied per target so third-party code is left alone.
# -Wnull-dereference is left out: at -O2 GCC 12 reports it inside libstdc++ stream headers.
function(netconnect_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wold-style-cast -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(NETCONNECT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

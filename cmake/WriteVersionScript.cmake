# Run at build time (cmake -P): turns the committed export list, one demangled name a
# line in EXPORTS_DIR/*.txt ('#' starts a comment), into the linker version script
# OUTPUT. The list is then the one source of what the library exports: a name not in
# it is local, however the source marks it.
cmake_minimum_required(VERSION 3.25)

file(GLOB lists "${EXPORTS_DIR}/*.txt")
list(SORT lists)
if(NOT lists)
  message(FATAL_ERROR "no export list in ${EXPORTS_DIR}: the library would export nothing")
endif()

set(c_names "")
set(cxx_names "")
foreach(list_file ${lists})
  file(STRINGS "${list_file}" lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    if(name STREQUAL "" OR name MATCHES "^#")
      continue()
    endif()
    if(name MATCHES "\"")
      message(FATAL_ERROR "${list_file}: a name cannot hold a double quote: ${name}")
    endif()
    # Plain identifiers are C names (the entry points); everything else is demangled C++.
    if(name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      string(APPEND c_names "    ${name};\n")
    else()
      string(APPEND cxx_names "      \"${name}\";\n")
    endif()
  endforeach()
endforeach()

set(text "/* Written from ${EXPORTS_DIR} by WriteVersionScript.cmake; edit the list, not this. */\n")
string(APPEND text "{\n  global:\n${c_names}    extern \"C++\" {\n${cxx_names}    };\n  local:\n    *;\n};\n")
# Rewritten only when it changes, so an untouched list relinks nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${text}" @ONLY)

# Fails unless a shared library exports exactly the expected names: its dynamic symbol table
# defines no other global symbol. Run with -DLIBRARY=<path> -DEXPECTED=<name;name;...>.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(defined "")
foreach(line IN LISTS lines)
  # Upper-case kinds, "u" (unique) and "i" (indirect function) are global; lower-case ones are
  # local and not exported (a sanitizer build lists some).
  if(line MATCHES "^[0-9a-fA-F]+ [A-Zui] (.+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT defined)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "defined symbols: ${defined}\nexpected exactly: ${expected}")
endif()
message(STATUS "exported: ${defined}")

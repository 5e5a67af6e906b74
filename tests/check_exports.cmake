# Fails unless a shared library exports exactly the expected names. Run with -DLIBRARY=<path>
# -DEXPECTED=<name;name;...>; with -DOBJDUMP=<objdump> the library is a Windows DLL whose export
# table is listed, else an ELF library whose dynamic symbol table defines no other global symbol.
set(defined "")
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
  endif()
  # The name pointer table: "[ordinal] name" lines after its heading, up to a blank line.
  # Brackets become angle brackets and backslashes slashes first: in a CMake list an unbalanced
  # "[" or a "\" before the separator would join lines.
  string(REPLACE "\\" "/" dump "${dump}")
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^<Ordinal/Name Pointer> Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]*< *[0-9]+> (.+)$")
      list(APPEND defined "${CMAKE_MATCH_1}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
else()
  execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    # Upper-case kinds, "u" (unique) and "i" (indirect function) are global; lower-case ones
    # are local and not exported (a sanitizer build lists some).
    if(line MATCHES "^[0-9a-fA-F]+ [A-Zui] (.+)$")
      list(APPEND defined "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
list(SORT defined)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exported: ${defined}\nexpected exactly: ${expected}")
endif()
message(STATUS "exported: ${defined}")

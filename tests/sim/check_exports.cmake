# Fails unless the simulated VISA library's dynamic symbol table defines exactly the VISA
# functions it serves, and nothing else. Run with -DLIBRARY=<path of libvisa.so>.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(defined "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT defined)
set(expected viClear viClose viDisableEvent viDiscardEvents viFindNext viFindRsrc viGetAttribute
             viIn16 viIn8 viOpen viOpenDefaultRM viParseRsrc viParseRsrcEx viRead viSetAttribute
             viStatusDesc viWrite)
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "defined symbols: ${defined}\nexpected exactly: ${expected}")
endif()
message(STATUS "exported: ${defined}")

# cmake -DSOURCE=... -DSCRATCH=... -DGENERATOR=... -DVERDICT=allowed|refused and either
# -DLINK=layer:lower -DSCOPE=PUBLIC|PRIVATE or -DINCLUDE=layer:path:source|header
# -P run_case.cmake: configures the scratch project of empty layers with the one link or include
# and fails unless the layer check lets it pass (allowed) or refuses it, naming it (refused).
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/layers/project -B ${SCRATCH}
                        -G ${GENERATOR} -DTESSEL_SOURCE_DIR=${SOURCE} -DLINK=${LINK}
                        -DSCOPE=${SCOPE} -DINCLUDE=${INCLUDE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(INCLUDE)
  string(REPLACE ":" ";" fields "${INCLUDE}")
  list(GET fields 0 from)
  list(GET fields 1 to)
  set(refusal "${from} includes ${to} of ")
  set(what "include ${to}")
else()
  string(REPLACE ":" ";" pair "${LINK}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  set(refusal "${from} links ${to}, which it may not link")
  set(what "link ${to}")
endif()
# CMake wraps its error messages; the refusal is looked for in the text unwrapped.
string(REGEX REPLACE "[ \n]+" " " err_text "${err}")
if(VERDICT STREQUAL "refused")
  if(status EQUAL 0)
    message(FATAL_ERROR "the layer check let ${from} ${what}:\n${out}")
  endif()
  string(FIND "${err_text}" "${refusal}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the configuration failed, but not with \"${refusal}\":\n${err}")
  endif()
elseif(VERDICT STREQUAL "allowed")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the layer check refused to let ${from} ${what}:\n${err}")
  endif()
else()
  message(FATAL_ERROR "VERDICT is allowed or refused, not \"${VERDICT}\"")
endif()

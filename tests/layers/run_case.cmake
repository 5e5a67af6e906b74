# cmake -DSOURCE=... -DSCRATCH=... -DGENERATOR=... -DLINK=layer:lower -DSCOPE=... -DVERDICT=allowed|refused
# -P run_case.cmake: configures the scratch project of empty layers with the one link and fails
# unless the layer check lets it pass (allowed) or refuses it, naming it (refused).
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/layers/project -B ${SCRATCH}
                        -G ${GENERATOR} -DTESSEL_SOURCE_DIR=${SOURCE} -DLINK=${LINK}
                        -DSCOPE=${SCOPE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE ":" ";" pair "${LINK}")
list(GET pair 0 from)
list(GET pair 1 to)
set(refusal "${from} links ${to}, which it may not link")
if(VERDICT STREQUAL "refused")
  if(status EQUAL 0)
    message(FATAL_ERROR "the layer check let ${from} link ${to}:\n${out}")
  endif()
  string(FIND "${err}" "${refusal}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the configuration failed, but not with \"${refusal}\":\n${err}")
  endif()
elseif(VERDICT STREQUAL "allowed")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the layer check refused ${from} linking ${to}:\n${err}")
  endif()
else()
  message(FATAL_ERROR "VERDICT is allowed or refused, not \"${VERDICT}\"")
endif()

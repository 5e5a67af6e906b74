# The interrupts of the command line on Windows, under Wine: the scenarios of cli_scenario.sh that
# end a session by a signal, run with quillon.exe through wine_quillon.py. Ctrl+C (a SIGINT of the
# process, which Wine turns into CTRL_C_EVENT) at each point of a restore and twice; on a display
# of its own (Wine's windows need one) taskkill's WM_CLOSE during a write, and behind a pipe that
# nobody reads.
find_program(WINE_INTERRUPTS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(wine_quillon ${CMAKE_CURRENT_SOURCE_DIR}/wine_quillon.py)
set(wine_scenarios interrupt-INT-open interrupt-INT-image interrupt-INT-readback twice)
set(wine_display_scenarios interrupt-TERM-image full-pipe)
foreach(scenario IN LISTS wine_scenarios wine_display_scenarios)
  set(command ${CMAKE_CURRENT_SOURCE_DIR}/cli_scenario.sh ${scenario} ${wine_quillon}
              ${CMAKE_BINARY_DIR}/sim-visa ${CMAKE_CURRENT_BINARY_DIR}/wine-${scenario})
  if(scenario IN_LIST wine_display_scenarios)
    list(PREPEND command ${WINE_INTERRUPTS_PYTHON} ${PROJECT_SOURCE_DIR}/tests/screen/on_display.py)
    set(labels display)
  else()
    set(labels protocol)
  endif()
  add_test(NAME host.wine.${scenario} COMMAND ${command})
  set_tests_properties(host.wine.${scenario} PROPERTIES TIMEOUT 240 LABELS ${labels}
                       ENVIRONMENT "TESSEL_WINE_QUILLON=$<TARGET_FILE:quillon>")
  if(labels STREQUAL display)
    set_tests_properties(host.wine.${scenario} PROPERTIES RUN_SERIAL ON)
  endif()
endforeach()

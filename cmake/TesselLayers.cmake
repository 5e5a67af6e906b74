# The layers and the layers each may link, lowest first. A layer may link the layers listed for
# it and everything those may link, nothing else: the command line and the framework, for
# example, both sit on the layers below Qt and neither may link the other. tessel_check_layers()
# fails the configuration otherwise. The root CMakeLists.txt adds the layers' folders in this
# order.
set(TESSEL_LAYER_TABLE
    "tessel_config    :"
    "tessel_hextext   :"
    "tessel_platform  :"
    "tessel_visa_api  :"
    "tessel_module_api :"
    "tessel_link      : tessel_config tessel_platform tessel_visa_api"
    "tessel_cli       : tessel_link tessel_hextext"
    "tessel_framework : tessel_platform"
    "tessel_controls  : tessel_framework tessel_hextext"
    "tessel_session   : tessel_framework tessel_link"
    "tessel_pages     : tessel_session tessel_controls"
    "tessel_plugin    : tessel_pages tessel_module_api"
    "tessel_module_host : tessel_cli tessel_module_api"
    "tessel_window    : tessel_module_host")

# TESSEL_LAYERS: every layer's name; TESSEL_LAYER_MAY_LINK_<layer>: the layers it may link, its
# listed ones and theirs. A layer may list only layers of the rows before its own, so that the
# table has no cycle.
set(TESSEL_LAYERS "")
foreach(row IN LISTS TESSEL_LAYER_TABLE)
  string(REGEX MATCH "^([a-z_]+) *:(.*)$" matched "${row}")
  if(NOT matched)
    message(FATAL_ERROR "TesselLayers.cmake: \"${row}\" is no \"layer : links\" row")
  endif()
  set(layer ${CMAKE_MATCH_1})
  separate_arguments(listed UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(may_link "")
  foreach(lower IN LISTS listed)
    if(NOT lower IN_LIST TESSEL_LAYERS)
      message(FATAL_ERROR "TesselLayers.cmake: ${layer} lists ${lower}, which is not in a row before it")
    endif()
    list(APPEND may_link ${lower} ${TESSEL_LAYER_MAY_LINK_${lower}})
  endforeach()
  list(REMOVE_DUPLICATES may_link)
  set(TESSEL_LAYER_MAY_LINK_${layer} ${may_link})
  list(APPEND TESSEL_LAYERS ${layer})
endforeach()

# The layers a target links directly, publicly or privately.
function(tessel_direct_links target out)
  set(links "")
  foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND links ${value})
    endif()
  endforeach()
  # A static library's private links reach its interface as $<LINK_ONLY:...>.
  list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# Fails the configuration when a layer links a layer it may not. A layer without its target is
# not built in this configuration (the layers on Qt without Qt, a layer that a part of the tree
# adds only in some builds) and has nothing to check.
function(tessel_check_layers)
  foreach(layer IN LISTS TESSEL_LAYERS)
    if(NOT TARGET ${layer})
      continue()
    endif()
    tessel_direct_links(${layer} links)
    foreach(link IN LISTS links)
      if(link IN_LIST TESSEL_LAYERS AND NOT link IN_LIST TESSEL_LAYER_MAY_LINK_${layer})
        string(REPLACE ";" " " allowed "${TESSEL_LAYER_MAY_LINK_${layer}}")
        if(NOT allowed)
          set(allowed "none")
        endif()
        message(FATAL_ERROR "${layer} links ${link}, which it may not link "
                            "(it may link: ${allowed}; cmake/TesselLayers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Fails the configuration when target links forbidden (a layer) directly or through the layers
# it links.
function(tessel_forbid_link target forbidden)
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending link)
    if(link STREQUAL forbidden)
      message(FATAL_ERROR "${target} links ${forbidden}")
    endif()
    if(TARGET ${link} AND NOT link IN_LIST seen)
      list(APPEND seen ${link})
      get_target_property(more ${link} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
endfunction()

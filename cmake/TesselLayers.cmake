# The layers in order, lowest first. A layer may link only layers before it, so the target graph
# has no cycle and no layer reaches up; tessel_check_layers() fails the configuration otherwise.
set(TESSEL_LAYERS tessel_config tessel_hextext tessel_platform tessel_visa_api tessel_link tessel_cli
                  tessel_framework tessel_controls tessel_session tessel_pages tessel_plugin)

function(tessel_check_layers)
  set(below "")
  foreach(layer IN LISTS TESSEL_LAYERS)
    # Without Qt the layers on top of it are not built.
    if(NOT TESSEL_QT AND NOT TARGET ${layer})
      continue()
    endif()
    get_target_property(links ${layer} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    foreach(link IN LISTS links)
      if(link IN_LIST TESSEL_LAYERS AND NOT link IN_LIST below)
        message(FATAL_ERROR "${layer} links ${link}, which is not below it")
      endif()
    endforeach()
    list(APPEND below ${layer})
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

# The layers and the layers each may link, lowest first. A layer may link the layers listed for
# it and everything those may link, nothing else: the command line and the framework, for
# example, both sit on the layers below Qt and neither may link the other. tessel_check_layers()
# fails the configuration otherwise. The root CMakeLists.txt adds the layers' folders in this
# order.
set(TESSEL_LAYER_TABLE
    "tessel_config      :"
    "tessel_hextext     :"
    "tessel_platform    :"
    "tessel_visa_api    :"
    "tessel_module_api  :"
    "tessel_link        : tessel_config tessel_platform tessel_visa_api"
    "tessel_cli         : tessel_link tessel_hextext"
    "tessel_framework   : tessel_platform"
    "tessel_controls    : tessel_framework tessel_hextext"
    "tessel_session     : tessel_framework tessel_link"
    "tessel_pages       : tessel_session tessel_controls"
    "tessel_plugin      : tessel_pages tessel_module_api"
    "tessel_module_host : tessel_cli tessel_module_api"
    "tessel_window      : tessel_module_host")

# Whose headers an #include "FOLDER/..." names: the first row whose path starts the included
# one. The declarations layers (no sources of their own) own single headers in another layer's
# folder, so their rows come before that folder's. A layer may include only its own headers and
# those of the layers it may link; tessel_check_layers() scans every source and header in the
# folders of its sources, at each configuration.
set(TESSEL_LAYER_INCLUDES
    "config/             tessel_config"
    "hextext/            tessel_hextext"
    "platform/           tessel_platform"
    "link/visa.h         tessel_visa_api"
    "link/               tessel_link"
    "cli/                tessel_cli"
    "framework/          tessel_framework"
    "controls/           tessel_controls"
    "session/            tessel_session"
    "pages/              tessel_pages"
    "plugin/qxgpibconf.h tessel_module_api"
    "plugin/             tessel_plugin"
    "module_host/        tessel_module_host"
    "window/             tessel_window")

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

# The layer whose headers an included path names (TESSEL_LAYER_INCLUDES), empty for none.
function(tessel_include_owner path out)
  set(owner "")
  foreach(row IN LISTS TESSEL_LAYER_INCLUDES)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(GET fields 0 prefix)
    string(FIND "${path}" "${prefix}" at)
    if(at EQUAL 0)
      list(GET fields 1 owner)
      break()
    endif()
  endforeach()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# The files a layer's includes are read from: its sources, and every source and header in
# their folders (the headers are rarely listed). Generated sources are the build's, not the
# layer's.
function(tessel_layer_files target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    get_source_file_property(generated ${source} TARGET_DIRECTORY ${target} GENERATED)
    if(generated OR source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    get_filename_component(folder ${path} DIRECTORY)
    file(GLOB found LIST_DIRECTORIES false ${folder}/*.h ${folder}/*.hpp ${folder}/*.c
                                           ${folder}/*.cpp)
    list(APPEND files ${found})
    if(path MATCHES "\\.(h|hpp|c|cpp)$" AND EXISTS ${path})
      list(APPEND files ${path})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Fails the configuration when a file of a layer includes a header of a layer it may not link.
function(tessel_check_includes layer)
  get_target_property(type ${layer} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  tessel_layer_files(${layer} files)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" path "${line}")
      tessel_include_owner(${path} owner)
      if(NOT owner OR owner STREQUAL layer OR owner IN_LIST TESSEL_LAYER_MAY_LINK_${layer})
        continue()
      endif()
      string(REPLACE ";" " " allowed "${TESSEL_LAYER_MAY_LINK_${layer}}")
      if(NOT allowed)
        set(allowed "none")
      endif()
      message(FATAL_ERROR "${layer} includes ${path} of ${owner}, which it may not use "
                          "(${file}; it may link: ${allowed}; cmake/TesselLayers.cmake)")
    endforeach()
  endforeach()
endfunction()

# Fails the configuration when a layer links a layer it may not, or includes its headers. A
# layer without its target is not built in this configuration (the layers on Qt without Qt, a
# layer that a part of the tree adds only in some builds) and has nothing to check.
function(tessel_check_layers)
  foreach(layer IN LISTS TESSEL_LAYERS)
    if(NOT TARGET ${layer})
      continue()
    endif()
    tessel_check_includes(${layer})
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

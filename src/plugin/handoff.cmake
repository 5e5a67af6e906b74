# The GPIB interface hand-off, included by this folder's CMakeLists.txt: its source, and the
# file name of the GPIB driver configuration library that the exported ConfigureGpibIntf
# passes to it (the string literal TESSEL_BUSIFCFG_LIBRARY).
list(APPEND TESSEL_PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpib_intf.cpp)
list(APPEND TESSEL_PLUGIN_DEFINITIONS "TESSEL_BUSIFCFG_LIBRARY=\"${TESSEL_BUSIFCFG_LIBRARY}\"")

# Read by cpack for each generator of a Windows build (cmake/TesselWindowsPackage.cmake). The
# installer leaves out the demonstration host of the ZIP, a test's host that a user of the
# installed programs has no use for, and installs the folders straight into its installation
# folder: the ZIP's top folder would also stand in the uninstaller's paths of the folders to
# remove, which would then stay behind.
if(CPACK_GENERATOR STREQUAL "NSIS")
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL demo)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  unset(CPACK_COMPONENTS_GROUPING)
endif()

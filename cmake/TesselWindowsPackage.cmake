# The Windows folder a user takes (a Windows build with the Qt layers): cpack makes one ZIP an
# architecture, tessel-<version>-win64.zip or -win32.zip, unpacking to tessel-<version>-winNN/:
#
#   qxgpibconf/   qxgpibconf.dll, Qt's and the compiler's run-time DLLs beside it, and
#                 platforms/qwindows.dll and styles/qwindowsvistastyle.dll (component host)
#   simulator/    the simulated controller visa32.dll and the stand-in busifcfg.dll (simulator)
#   demo/         winhost.exe, the Win32 host of the tests, with demo.cmd and sim.json (demo)
#
# The import libraries (component Unspecified) stay out.
set(TESSEL_INSTALL_MODULEDIR qxgpibconf)
set(TESSEL_INSTALL_SIMDIR simulator)
set(TESSEL_INSTALL_DEMODIR demo)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(tessel_windows_bits 64)
else()
  set(tessel_windows_bits 32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tessel-${PROJECT_VERSION}-win${tessel_windows_bits})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL host simulator demo)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# What a Windows build with the Qt layers gives a user, an architecture each: cpack -G ZIP makes
# tessel-<version>-win64.zip or -win32.zip, unpacking to tessel-<version>-winNN/, and cpack -G NSIS
# the installer tessel-<version>-winNN.exe (below). The folders:
#
#   qxgpibconf/   qxgpibconf.dll and quillon.exe, Qt's and the compiler's run-time DLLs beside
#                 them, platforms/qwindows.dll and styles/qwindowsvistastyle.dll (component host)
#   simulator/    the simulated controller visa32.dll and the stand-in busifcfg.dll (simulator)
#   demo/         winhost.exe, the Win32 host of the tests, with demo.cmd and sim.json (demo)
#
# The import libraries (component Unspecified) stay out; the installer leaves out the demonstration
# host too (cmake/TesselWindowsCPack.cmake).
set(TESSEL_INSTALL_MODULEDIR qxgpibconf)
set(TESSEL_INSTALL_SIMDIR simulator)
set(TESSEL_INSTALL_DEMODIR demo)
# quillon.exe is installed in the module's folder (host/CMakeLists.txt), beside the Qt and
# run-time DLLs and the plugins it shares with the module, and finds the module beside it.
set(TESSEL_MODULEDIR_FROM_BINDIR .)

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
# The values reach cpack as written here (the NSIS commands hold quotes and backslashes).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/TesselWindowsCPack.cmake)

# The installer (Debian's nsis package builds it): into Program Files, "Program Files (x86)" for
# the 32-bit one, whose registry key and Start-menu folder differ from the 64-bit one's so that
# both can be installed side by side. The module's folder is required; the simulators are an
# option, in their folder of their own, which nothing searches for a VISA library (neither the
# programs' folders, nor System32, nor PATH, which the installer leaves as it is): quillon uses
# them only when --visa-library names them. Installing again removes the earlier installation
# first. The uninstaller removes every file it installed, the folders left empty, the Start-menu
# entries and the registry keys.
set(CPACK_PACKAGE_VENDOR Tessel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration of Tessel GPIB-VXI controllers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tessel)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tessel-win${tessel_windows_bits})
set(CPACK_NSIS_PACKAGE_NAME "Tessel (${tessel_windows_bits}-bit)")
set(CPACK_NSIS_DISPLAY_NAME "Tessel ${PROJECT_VERSION} (${tessel_windows_bits}-bit)")
if(tessel_windows_bits EQUAL 64)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The Start-menu entry: the Quillon window.
set(CPACK_PACKAGE_EXECUTABLES quillon Quillon)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${TESSEL_INSTALL_MODULEDIR})
# The uninstaller deletes the vendor's key below HKLM\Software that holds the installation's
# key, once it is empty (NSIS's own steps delete only the installation's key), and the lock
# files quillon made in %ProgramData%\quillon\locks with their folders, but no lock a running
# quillon holds, nor the libraries' configuration in %ProgramData%\tessel, which is the user's.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX \"Software\\Tessel\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\"
  DeleteRegKey /ifempty SHCTX \"Software\\Tessel\"
  Push $0
  ReadEnvStr $0 ProgramData
  Delete \"$0\\quillon\\locks\\*.lock\"
  RMDir \"$0\\quillon\\locks\"
  RMDir \"$0\\quillon\"
  Pop $0")
set(CPACK_COMPONENT_HOST_DISPLAY_NAME "Quillon and the Tessel module")
set(CPACK_COMPONENT_HOST_DESCRIPTION
    "quillon.exe, the configuration module qxgpibconf.dll, Qt and the compiler's run-time")
set(CPACK_COMPONENT_HOST_REQUIRED ON)
set(CPACK_COMPONENT_SIMULATOR_DISPLAY_NAME "Simulated controller")
string(CONCAT CPACK_COMPONENT_SIMULATOR_DESCRIPTION
       "A simulated VISA library and GPIB driver library, in a folder of their own, used only "
       "when chosen with --visa-library")
set(CPACK_COMPONENT_DEMO_DISPLAY_NAME "Demonstration host")
include(CPack)

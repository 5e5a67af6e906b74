# What a Windows build with the mingw-w64 toolchain files takes from the build machine:
# GoogleTest compiled from Debian's sources with the cross compiler, and nlohmann/json and CLI11,
# which are header-only, from a folder that holds nothing else of the build machine's headers.
set(TESSEL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (googletest package)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# It defines the targets GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main.
add_subdirectory(${TESSEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Debian's header-only packages, found by the cross build as find_package finds them natively:
# the headers linked into one folder, and a package configuration that gives the target.
set(tessel_cross_include ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${tessel_cross_include})
function(tessel_cross_header_package package target headers version)
  file(CREATE_LINK /usr/include/${headers} ${tessel_cross_include}/${headers} SYMBOLIC)
  set(config ${CMAKE_BINARY_DIR}/cross-packages/${package})
  file(WRITE ${config}/${package}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES\n"
       "                        INTERFACE_INCLUDE_DIRECTORIES ${tessel_cross_include})\n"
       "endif()\n")
  file(WRITE ${config}/${package}ConfigVersion.cmake
       "set(PACKAGE_VERSION ${version})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(${package}_DIR ${config} CACHE PATH "" FORCE)
endfunction()
tessel_cross_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann 3)
tessel_cross_header_package(CLI11 CLI11::CLI11 CLI 2)

# With the Qt layers: Qt's DLLs use the compiler's shared run-time, so everything built here
# links the same DLLs instead of a private copy each (one libstdc++, one libgcc, one winpthread
# in the process). The run-time DLLs, Qt's DLLs and the plugins the module and the tests load
# (platforms: windows, offscreen, minimal; the windowsvista style) are copied beside the
# programs and the module, in bin/, where they look for them.
if(TESSEL_QT)
  foreach(kind IN ITEMS EXE SHARED MODULE)
    string(REPLACE "-static" "" CMAKE_${kind}_LINKER_FLAGS "${CMAKE_${kind}_LINKER_FLAGS}")
  endforeach()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(tessel_libgcc_dll libgcc_s_dw2-1.dll)
  else()
    set(tessel_libgcc_dll libgcc_s_seh-1.dll)
  endif()
  set(TESSEL_RUNTIME_DLLS "")
  foreach(dll IN ITEMS libstdc++-6.dll ${tessel_libgcc_dll} libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler's run-time ${dll} was not found")
    endif()
    # Without the debugging information Debian's DLLs carry (libstdc++ shrinks to a tenth).
    set(stripped ${CMAKE_BINARY_DIR}/runtime/${dll})
    if(NOT EXISTS ${stripped} OR ${path} IS_NEWER_THAN ${stripped})
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/runtime)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-debug -o ${stripped} ${path}
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${CMAKE_STRIP} could not strip ${path}")
      endif()
    endif()
    list(APPEND TESSEL_RUNTIME_DLLS "${stripped}")
  endforeach()
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  get_target_property(tessel_qtcore_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(tessel_qt_bin "${tessel_qtcore_dll}" DIRECTORY)
  get_filename_component(tessel_qt_plugins "${tessel_qt_bin}/../plugins" ABSOLUTE)
  set(TESSEL_QT_DLLS ${tessel_qt_bin}/Qt6Core.dll ${tessel_qt_bin}/Qt6Gui.dll
                     ${tessel_qt_bin}/Qt6Widgets.dll)
  set(TESSEL_QT_PLUGINS platforms/qwindows.dll platforms/qoffscreen.dll
                        platforms/qminimal.dll styles/qwindowsvistastyle.dll)
  file(COPY ${TESSEL_RUNTIME_DLLS} ${TESSEL_QT_DLLS} ${tessel_qt_bin}/Qt6Test.dll
       DESTINATION ${CMAKE_BINARY_DIR}/bin)
  foreach(plugin IN LISTS TESSEL_QT_PLUGINS)
    get_filename_component(folder ${plugin} DIRECTORY)
    file(COPY ${tessel_qt_plugins}/${plugin} DESTINATION ${CMAKE_BINARY_DIR}/bin/${folder})
  endforeach()
  # The module's folder of the ZIP (cmake/TesselWindowsPackage.cmake): the same DLLs beside it,
  # and the plugins it shows its windows with. The simulators run in the module's process,
  # which has them loaded.
  install(FILES ${TESSEL_RUNTIME_DLLS} ${TESSEL_QT_DLLS} DESTINATION ${TESSEL_INSTALL_MODULEDIR}
          COMPONENT host)
  install(FILES ${tessel_qt_plugins}/platforms/qwindows.dll
          DESTINATION ${TESSEL_INSTALL_MODULEDIR}/platforms COMPONENT host)
  install(FILES ${tessel_qt_plugins}/styles/qwindowsvistastyle.dll
          DESTINATION ${TESSEL_INSTALL_MODULEDIR}/styles COMPONENT host)
endif()

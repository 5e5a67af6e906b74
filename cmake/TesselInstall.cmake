# Installation and packaging. cmake --install puts everything where GNUInstallDirs says, in two
# components: "host" (quillon, the module in a folder of its own, the documentation, the manual
# page, the bash completion, the menu entry) and "simulator" (the simulated controllers and the
# stand-in driver library, off the library search path, with an example rack and the launcher
# quillon-sim). CPack builds a Debian package of each: quillon and quillon-sim.
include(GNUInstallDirs)

# The module's folder and the simulators' folder are private: nothing in them is on the library
# search path, so the simulated libvisa.so never stands in for a real VISA library. quillon and
# quillon-sim find them relative to their own folder, so a staged or moved installation works.
set(TESSEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/tessel)
set(TESSEL_INSTALL_SIMDIR ${CMAKE_INSTALL_LIBDIR}/tessel-sim)
set(TESSEL_INSTALL_SIMDATADIR ${CMAKE_INSTALL_DATADIR}/tessel-sim)
foreach(dir IN ITEMS MODULEDIR SIMDIR SIMDATADIR)
  cmake_path(ABSOLUTE_PATH TESSEL_INSTALL_${dir} BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
             OUTPUT_VARIABLE TESSEL_${dir}_FULL)
  file(RELATIVE_PATH TESSEL_${dir}_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${TESSEL_${dir}_FULL})
endforeach()

# On Windows, a ZIP of the module's folder, the simulators' and the demonstration host's.
if(WIN32 AND TESSEL_QT)
  include(${CMAKE_CURRENT_LIST_DIR}/TesselWindowsPackage.cmake)
  return()
endif()

# The packages are built on Linux from a tree configured with -DCMAKE_INSTALL_PREFIX=/usr.
if(NOT TESSEL_QT OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(TESSEL_PACKAGE_CONTACT "Tessel maintainers <maintainers@users.noreply.c-seed-34d1eb91.example>"
    CACHE STRING "Maintainer of the Debian packages")
set(tessel_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(tessel_staged ${PROJECT_BINARY_DIR}/packaging)
find_program(TESSEL_GZIP gzip REQUIRED)
find_program(TESSEL_HELP2MAN help2man)

# Each package's documentation folder holds its copyright and its changelog, and quillon's its
# README, compressed as Debian's are (gzip -9n: no name, no time stamp).
set(tessel_package_docs "")
foreach(package IN ITEMS quillon quillon-sim)
  set(TESSEL_CHANGELOG_PACKAGE ${package})
  configure_file(${tessel_packaging}/changelog.in ${tessel_staged}/doc/${package}/changelog @ONLY)
  list(APPEND tessel_package_docs ${tessel_staged}/doc/${package}/changelog)
endforeach()
configure_file(${tessel_packaging}/quillon-sim.1.in ${tessel_staged}/man/quillon-sim.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/README.md ${tessel_staged}/doc/quillon/README.md COPYONLY)
set(tessel_gzipped ${tessel_package_docs} ${tessel_staged}/man/quillon-sim.1
                   ${tessel_staged}/doc/quillon/README.md)

# The bash completion: the script's words from the command table (src/cli/command_table.cpp).
set(TESSEL_BASH_COMPLETION ${tessel_staged}/quillon.bash-completion)
add_custom_command(
  OUTPUT ${TESSEL_BASH_COMPLETION}
  COMMAND quillon_describe completion ${tessel_packaging}/quillon.bash-completion.in
          ${TESSEL_BASH_COMPLETION}
  DEPENDS quillon_describe ${tessel_packaging}/quillon.bash-completion.in
  COMMENT "Writing the bash completion of quillon"
  VERBATIM)

# quillon(1) from the program's own help (the options and the usage) and a section with every
# command, written from the command table; the sanitizer build leaves it out, as it runs the
# program at build time.
if(TESSEL_HELP2MAN AND NOT TESSEL_SANITIZE)
  configure_file(${tessel_packaging}/quillon.h2m.in ${tessel_staged}/man/quillon.h2m @ONLY)
  add_custom_command(
    OUTPUT ${tessel_staged}/man/quillon.1
    COMMAND quillon_describe man ${tessel_staged}/man/commands.h2m
    COMMAND ${TESSEL_HELP2MAN} --no-info --no-discard-stderr --section=1
            --version-string=${PROJECT_VERSION} "--name=configure Tessel GPIB-VXI controllers"
            --include=${tessel_staged}/man/quillon.h2m --include=${tessel_staged}/man/commands.h2m
            --output=${tessel_staged}/man/quillon.1 $<TARGET_FILE:quillon>
    # The help's first line repeats what DESCRIPTION says already.
    COMMAND sed -i -e "/^\\.SH DESCRIPTION/,/^\\.SH/{/^quillon: /d;}" ${tessel_staged}/man/quillon.1
    DEPENDS quillon quillon_describe ${tessel_staged}/man/quillon.h2m
    COMMENT "Writing the manual page quillon(1)"
    VERBATIM)
  list(APPEND tessel_gzipped ${tessel_staged}/man/quillon.1)
  set(TESSEL_MAN_PAGE ${tessel_staged}/man/quillon.1)
else()
  message(STATUS "quillon(1) is not built: help2man is missing, or this is a sanitizer build")
endif()

set(tessel_gzip_outputs "")
foreach(file IN LISTS tessel_gzipped)
  add_custom_command(OUTPUT ${file}.gz
                     COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$2.gz\"" sh ${TESSEL_GZIP} ${file}
                     DEPENDS ${file}
                     VERBATIM)
  list(APPEND tessel_gzip_outputs ${file}.gz)
endforeach()
add_custom_target(tessel_install_data ALL DEPENDS ${tessel_gzip_outputs} ${TESSEL_BASH_COMPLETION})

configure_file(${tessel_packaging}/com.tessel.Quillon.metainfo.xml.in
               ${tessel_staged}/com.tessel.Quillon.metainfo.xml @ONLY)
configure_file(${tessel_packaging}/quillon-sim.in ${tessel_staged}/bin/quillon-sim @ONLY)

# The host: quillon and the module are installed by their own folders' rules.
set(tessel_host_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillon)
install(FILES ${tessel_staged}/doc/quillon/README.md.gz ${tessel_packaging}/copyright
              ${tessel_staged}/doc/quillon/changelog.gz
        DESTINATION ${tessel_host_docdir} COMPONENT host)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${tessel_host_docdir}/docs
        COMPONENT host FILES_MATCHING PATTERN "*.png")
if(TESSEL_MAN_PAGE)
  install(FILES ${TESSEL_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT host)
endif()
install(FILES ${TESSEL_BASH_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quillon
        COMPONENT host)
install(FILES ${tessel_packaging}/com.tessel.Quillon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT host)
install(FILES ${tessel_packaging}/com.tessel.Quillon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT host)
install(FILES ${tessel_staged}/com.tessel.Quillon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT host)

# The simulator: libvisa.so and libbusifcfg.so are installed by their own folders' rules.
set(tessel_sim_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillon-sim)
install(PROGRAMS ${tessel_staged}/bin/quillon-sim DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT simulator)
install(FILES ${PROJECT_SOURCE_DIR}/sim/examples/rack.json
              ${PROJECT_SOURCE_DIR}/sim/examples/rack-interfaces.json
        DESTINATION ${TESSEL_INSTALL_SIMDATADIR}/examples COMPONENT simulator)
install(FILES ${tessel_staged}/man/quillon-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT simulator)
install(FILES ${tessel_packaging}/quillon-sim.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quillon-sim
        COMPONENT simulator)
install(FILES ${tessel_packaging}/copyright ${tessel_staged}/doc/quillon-sim/changelog.gz
        DESTINATION ${tessel_sim_docdir} COMPONENT simulator)

# Two Debian packages, their library dependencies found by dpkg-shlibdeps; quillon-sim needs
# the quillon of its own version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR Tessel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TESSEL_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The debug symbols go into quillon-dbgsym and quillon-sim-dbgsym, found by the binaries'
# build IDs (and their .gnu_debuglink); the compilers' .comment section leaves every binary.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/TesselPackageSections.cmake)
set(CPACK_COMPONENTS_ALL host simulator)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_HOST_PACKAGE_NAME quillon)
set(CPACK_DEBIAN_HOST_PACKAGE_SUGGESTS quillon-sim)
# The icon is an SVG: Qt draws it through the SVG plug-ins, which no library links.
set(CPACK_DEBIAN_HOST_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME quillon-sim)
set(CPACK_COMPONENT_SIMULATOR_DEPENDS host)
set(CPACK_COMPONENT_HOST_DESCRIPTION
    "configuration of Tessel GPIB-VXI controllers
quillon finds the Tessel GPIB-VXI controllers that the VISA library lists and
configures them on the configuration module's property sheets, or from the
command line without a display: it prints, saves, restores and compares their
configurations, on one controller or many at once.
It binds a VISA library: libvisa.so from the library search path, or one of
another name or folder named by quillon --visa-library or in
/etc/tessel/libraries.conf; quillon-sim brings simulated controllers to try it
without hardware.")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION
    "simulated Tessel GPIB-VXI controllers for quillon
A VISA library that simulates Tessel controllers (their firmware and their
non-volatile configuration memory) and a stand-in GPIB driver configuration
library, in a folder of their own off the library search path, with an example
rack and the launcher quillon-sim, which runs quillon against them.")
include(CPack)

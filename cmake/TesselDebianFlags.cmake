# Debian's build flags with every hardening feature (dpkg-buildflags, hardening=+all: stack
# protector, fortified functions, read-only relocations bound at load) for every optimised
# native Linux build but the sanitizer and fuzzing builds, so that the tests run on what the
# packages ship. -DTESSEL_DEBIAN_FLAGS=OFF builds without them.
find_program(TESSEL_DPKG_BUILDFLAGS dpkg-buildflags)
set(tessel_debian_flags_default OFF)
if(TESSEL_DPKG_BUILDFLAGS AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING
   AND NOT TESSEL_SANITIZE AND NOT TESSEL_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(tessel_debian_flags_default ON)
endif()
option(TESSEL_DEBIAN_FLAGS "Build with Debian's hardened build flags (dpkg-buildflags)"
       ${tessel_debian_flags_default})
if(NOT TESSEL_DEBIAN_FLAGS)
  return()
endif()
if(NOT TESSEL_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "TESSEL_DEBIAN_FLAGS needs dpkg-buildflags (package dpkg-dev)")
endif()

# kind: CFLAGS, CXXFLAGS, CPPFLAGS or LDFLAGS, as a list.
function(tessel_dpkg_buildflags kind out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${TESSEL_DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

tessel_dpkg_buildflags(CFLAGS tessel_cflags)
tessel_dpkg_buildflags(CXXFLAGS tessel_cxxflags)
tessel_dpkg_buildflags(CPPFLAGS tessel_cppflags)
tessel_dpkg_buildflags(LDFLAGS tessel_ldflags)
# Stack clash protection, which hardening-check asks for and Debian's flags give from trixie on,
# not yet bookworm's dpkg-buildflags. (Branch protection, -fcf-protection, is left out: bookworm's
# C library start files carry no IBT/SHSTK property, so no binary linked there gets one.)
foreach(list IN ITEMS tessel_cflags tessel_cxxflags)
  if(NOT "-fstack-clash-protection" IN_LIST ${list})
    list(APPEND ${list} -fstack-clash-protection)
  endif()
endforeach()
foreach(flag IN LISTS tessel_cflags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS tessel_cxxflags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_compile_options(${tessel_cppflags})
add_link_options(${tessel_ldflags})
message(STATUS "Debian's build flags: ${tessel_cxxflags} ${tessel_cppflags} ${tessel_ldflags}")

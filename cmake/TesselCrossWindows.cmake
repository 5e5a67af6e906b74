# What a Windows build with the mingw-w64 toolchain files takes from the build machine:
# GoogleTest compiled from Debian's sources with the cross compiler, and nlohmann/json, which is
# header-only, from a folder that holds nothing else of the build machine's headers.
set(TESSEL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (googletest package)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# It defines the targets GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main.
add_subdirectory(${TESSEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(tessel_json_include ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${tessel_json_include})
file(CREATE_LINK /usr/include/nlohmann ${tessel_json_include}/nlohmann SYMBOLIC)
set(tessel_json_config ${CMAKE_BINARY_DIR}/cross-packages/nlohmann_json)
file(WRITE ${tessel_json_config}/nlohmann_jsonConfig.cmake
     "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
     "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
     "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
     "                        INTERFACE_INCLUDE_DIRECTORIES ${tessel_json_include})\n"
     "endif()\n")
file(WRITE ${tessel_json_config}/nlohmann_jsonConfigVersion.cmake
     "set(PACKAGE_VERSION 3)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR ${tessel_json_config} CACHE PATH "" FORCE)

# The hex edit control (Qt), included from CMakeLists.txt of this folder.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(tessel_controls STATIC hex_edit.cpp hex_edit.h)
set_target_properties(tessel_controls PROPERTIES AUTOMOC ON)
target_include_directories(tessel_controls PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tessel_controls PUBLIC tessel_hextext tessel_framework Qt6::Widgets)
tessel_warnings(tessel_controls)

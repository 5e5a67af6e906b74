# Run by CPack on the staged files before the packages are made (CPACK_PRE_BUILD_SCRIPTS): the
# compilers' .comment section leaves every ELF file, as Debian's own packages have it removed.
# The debug symbols stay; CPack moves them into the -dbgsym packages.
find_program(tessel_objcopy objcopy REQUIRED)
set(root "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT root)
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${tessel_objcopy} --remove-section=.comment "${file}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy could not remove .comment from ${file}")
    endif()
  endif()
endforeach()

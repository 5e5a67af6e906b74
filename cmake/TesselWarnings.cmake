# Warnings for the project's own targets; call tessel_warnings(target) on each.
function(tessel_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(TESSEL_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
                                           -Wformat=2)
  if(TESSEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Compiles every source of the intro's folders with the 32-bit MinGW compiler against the real
# Windows headers. Only the XM player's header, which is ours on every platform, comes from here.
set(compiler i686-w64-mingw32-g++)
find_program(MINGW ${compiler})
if(NOT MINGW)
  message(FATAL_ERROR "${compiler} is missing (Debian package g++-mingw-w64-i686)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
set(checked 0)
foreach(source ${BREVANTIC_INTRO_SOURCES})
  execute_process(
    COMMAND ${MINGW} -std=c++20 -fsyntax-only -Wall -Werror -I${BREVANTIC_ROOT}/src
            -I${BREVANTIC_ROOT}/src/platform/xm ${source}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not compile against the Windows headers")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
message(STATUS "${checked} intro sources compile against the Windows headers")

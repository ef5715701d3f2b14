# Cross-compiling for Windows with Debian's MinGW-w64, for the architecture in
# BREVANTIC_WINDOWS_ARCH: i686 (the 32-bit target the intro was made for, the default) or x86_64.
# The -posix compilers: their C++ library has threads, which libopenmpt needs.
if(NOT BREVANTIC_WINDOWS_ARCH)
  set(BREVANTIC_WINDOWS_ARCH i686)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BREVANTIC_WINDOWS_ARCH)
set(triple ${BREVANTIC_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BREVANTIC_WINDOWS_ARCH})
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

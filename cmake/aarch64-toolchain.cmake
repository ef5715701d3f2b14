# Cross-compiling for arm64 Linux with Debian's cross toolchain against the arm64 development
# packages (multiarch, in /usr/lib/aarch64-linux-gnu). The build-time tools and GoogleTest's test
# discovery run under qemu-user; `-L /` makes the programs load the loader and libraries of the
# arm64 packages, which match each other (the cross toolchain's own loader in
# /usr/aarch64-linux-gnu is of another libc build, and children of fork() then hang).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr/lib/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64;-L;/)
# pkg-config reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The Debian package is for the machine the programs run on, not the one that built them.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)

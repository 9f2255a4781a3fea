# Cross-build for 64-bit Windows with Debian's mingw-w64, posix-threads
# flavour (std::thread and friends need it). The runtime libraries are linked
# in statically so qvd-critica.exe runs on a machine that has none of them.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVD_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QVD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QVD_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QVD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthread in; without it the .exe needs
# libwinpthread-1.dll beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and build-time helpers of the target run under wine. Debian's wine64
# package installs the loader outside PATH.
find_program(QVD_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(QVD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVD_WINE})
endif()

# CMake toolchain file for 64-bit Windows with Debian's MinGW-w64 (packages mingw-w64 and
# g++-mingw-w64-x86-64-posix): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
# scripts/windows.sh and scripts/source-libs.sh windows use it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PERUMIA_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix compilers, by name: the default ones are built with the win32 thread model, which
# leaves std::thread and std::mutex out of the C++ library.
set(CMAKE_C_COMPILER ${PERUMIA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PERUMIA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PERUMIA_MINGW_TRIPLE}-windres)

# Every program carries MinGW's C++, GCC and thread libraries inside: without -static it needs
# libstdc++-6.dll and libgcc_s_seh-1.dll (and through them libwinpthread-1.dll) beside it, and
# where they are missing Windows (and Wine) ends it before main with no word said. What is left
# is the system's own (kernel32.dll, msvcrt.dll and the like).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Headers and libraries come from MinGW's own tree and the prefixes given with
# -DCMAKE_FIND_ROOT_PATH (the libraries scripts/source-libs.sh builds), never from the build
# machine; programs (pkg-config, the code generators) come from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PERUMIA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, so std::thread
# and std::mutex work). Use:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# scripts/windows-build.sh does that, builds, and runs the Windows tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUIBEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUIBEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIBEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIBEX_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot only; /usr/include must never leak in (its
# glibc headers break the Windows build). The few header-only libraries the build needs are
# handed over through a folder of their own (cmake/MingwHeaders.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${QUIBEX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -O2 rather than CMake's -O3: GCC 12 reports false -Wrestrict warnings inside std::string at
# -O3 (GCC bug 105651), and -O3 only makes the build slower here.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")

# Fully static: without it the .exe needs the MinGW runtime DLLs, and Wine ends it with exit
# code 53 and no message when they are missing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test executables and gtest discovery run through Wine (wine-run.sh says why not directly). The
# caller prepares the prefix (WINEPREFIX, WINEDEBUG=-all, a running wineserver).
find_program(QUIBEX_WINE wine)
if(QUIBEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()

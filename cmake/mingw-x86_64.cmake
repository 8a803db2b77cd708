# Cross-compiles the Windows build with MinGW-w64 for 64-bit x86 (posix
# threads, as the 32-bit test build) and runs its test programs under 64-bit
# Wine: the x64 tool and its tests, and the 64-bit stand-in encoder of the
# 32-bit build's tests on 64-bit Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader named directly: the wine command picks the 32-bit one
# first, which a host without 32-bit code cannot start. The tests' entries
# name it in WINELOADER too, so that the programs Wine starts from there use it.
find_program(TOLVANE_WINE64_LOADER wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT TOLVANE_WINE64_LOADER)
    find_program(TOLVANE_WINE64_LOADER wine64)
endif()
if(TOLVANE_WINE64_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVANE_WINE64_LOADER})
endif()

# Fails unless the executable is at most LIMIT bytes: a small tool, a quick
# download. Which functions and libraries weigh most: docs/builds.md says how
# to find out.
# cmake -DEXE=TolvaneDrop.exe -DLIMIT=307200 -P CheckSize.cmake
cmake_minimum_required(VERSION 3.16)
file(SIZE ${EXE} size)
if(size GREATER LIMIT)
    math(EXPR over "${size} - ${LIMIT}")
    message(FATAL_ERROR "${EXE} is ${size} bytes, ${over} more than its limit of ${LIMIT}")
endif()
math(EXPR spare "${LIMIT} - ${size}")
message(STATUS "${EXE}: ${size} bytes, ${spare} below the limit of ${LIMIT}")

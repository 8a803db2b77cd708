# The same cross compiler with the win32 threads model, whose runtime needs no
# winpthread: for the x64 program itself, which runs on one thread. The test
# programs keep the posix-threads variant (GoogleTest and the tests use
# std::mutex and std::thread).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)

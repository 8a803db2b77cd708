# Fails unless the executable imports only DLLs that every Windows has.
# cmake -DEXE=TolvaneDrop.exe -DOBJDUMP=i686-w64-mingw32-objdump -P CheckImports.cmake
cmake_minimum_required(VERSION 3.16)
set(SYSTEM_DLLS
    kernel32.dll user32.dll gdi32.dll shell32.dll ole32.dll oleaut32.dll version.dll
    msvcrt.dll advapi32.dll comctl32.dll uxtheme.dll shlwapi.dll)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
if(NOT lines)
    message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(line IN LISTS lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST SYSTEM_DLLS)
        message(FATAL_ERROR "${EXE} imports ${dll}, which is not a system DLL")
    endif()
    message(STATUS "imports ${dll}")
endforeach()

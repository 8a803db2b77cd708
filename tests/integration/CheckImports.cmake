# Fails unless the executable imports only DLLs that every Windows has, none
# of those it loads at their first use (OLE's: a shorter start), and its
# header asks for address space layout randomisation, data execution
# prevention and no terminal-server compatibility shims.
# cmake -DEXE=TolvaneDrop.exe -DOBJDUMP=i686-w64-mingw32-objdump -P CheckImports.cmake
# cmake -DEXE=TolvaneDrop.exe -DDUMPBIN=dumpbin.exe -P CheckImports.cmake (MSVC)
cmake_minimum_required(VERSION 3.16)
set(SYSTEM_DLLS
    kernel32.dll user32.dll gdi32.dll shell32.dll version.dll
    msvcrt.dll advapi32.dll comctl32.dll uxtheme.dll shlwapi.dll)
set(LATE_DLLS ole32.dll oleaut32.dll)
if(DUMPBIN)
    # dumpbin names each DLL on a line of its own, indented by four, above its
    # functions; the header gives the characteristics as "8140 DLL characteristics".
    execute_process(COMMAND ${DUMPBIN} /nologo /imports /headers ${EXE}
        OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dumpbin failed on ${EXE}")
    endif()
    string(REPLACE "\r" "" dump "${dump}")
    string(REGEX MATCHALL "\n    [^ \n]+\\.[dD][lL][lL]\n" lines "${dump}")
    set(characteristics_pattern "\n +([0-9a-fA-F]+) DLL characteristics")
elseif(OBJDUMP)
    execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objdump failed on ${EXE}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
    set(characteristics_pattern "DllCharacteristics[ \t]+([0-9a-fA-F]+)")
else()
    message(FATAL_ERROR "no reader of ${EXE}: OBJDUMP '${OBJDUMP}', DUMPBIN '${DUMPBIN}'")
endif()
if(NOT lines)
    message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(line IN LISTS lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(dll IN_LIST LATE_DLLS)
        message(FATAL_ERROR "${EXE} imports ${dll}, which it loads at its first use")
    endif()
    if(NOT dll IN_LIST SYSTEM_DLLS)
        message(FATAL_ERROR "${EXE} imports ${dll}, which is not a system DLL")
    endif()
    message(STATUS "imports ${dll}")
endforeach()

# The optional header's DllCharacteristics, in hex.
if(NOT dump MATCHES "${characteristics_pattern}")
    message(FATAL_ERROR "no DllCharacteristics in the header of ${EXE}")
endif()
set(characteristics_hex ${CMAKE_MATCH_1})
math(EXPR characteristics "0x${characteristics_hex}")
foreach(flag IN ITEMS
        "0x0040 IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"
        "0x0100 IMAGE_DLLCHARACTERISTICS_NX_COMPAT"
        "0x8000 IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE")
    separate_arguments(flag)
    list(GET flag 0 bit)
    list(GET flag 1 name)
    math(EXPR set "${characteristics} & ${bit}")
    if(set EQUAL 0)
        message(FATAL_ERROR "${EXE} lacks ${name} (DllCharacteristics 0x${characteristics_hex})")
    endif()
    message(STATUS "sets ${name}")
endforeach()

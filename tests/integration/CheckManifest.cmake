# Fails unless the manifest that the executable carries (its RT_MANIFEST
# resource, read back with windres) makes it per-monitor DPI aware wherever
# Windows knows how: dpiAwareness "PerMonitorV2, PerMonitor" (Windows 10 1607
# and later) and dpiAware "true/pm" (Windows 8.1, and Windows 10 before 1607,
# which would otherwise make it system aware and stretch it as a bitmap on a
# monitor of another DPI).
# cmake -DEXE=TolvaneDrop.exe -DWINDRES=i686-w64-mingw32-windres -P CheckManifest.cmake
# Without WINDRES (MSVC's resource compiler cannot read resources back) the
# manifest's lines are read out of the executable's bytes, where the resource
# keeps the file as it was.
cmake_minimum_required(VERSION 3.16)
if(WINDRES)
    execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${EXE}
        OUTPUT_VARIABLE script RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "windres cannot read the resources of ${EXE}: ${errors}")
    endif()

    # The resource script writes the manifest as one quoted string a line, quotes
    # doubled and line ends as \n, between BEGIN and END after "1 24".
    if(NOT script MATCHES "\n1 24 [^\n]*\nBEGIN\n(.*)")
        message(FATAL_ERROR "${EXE} carries no manifest (RT_MANIFEST 1)")
    endif()
    set(rest "${CMAKE_MATCH_1}")
    string(FIND "${rest}" "\nEND" end)
    string(SUBSTRING "${rest}" 0 ${end} quoted)
    set(manifest "")
    string(REPLACE "\n" ";" quoted_lines "${quoted}")
    foreach(line IN LISTS quoted_lines)
        if(line MATCHES "^[ \t]*\"(.*)\"[ \t]*$")
            string(REPLACE "\"\"" "\"" text "${CMAKE_MATCH_1}")
            string(REPLACE "\\n" "\n" text "${text}")
            string(APPEND manifest "${text}")
        endif()
    endforeach()
else()
    # From the manifest's XML declaration to the end of its assembly, of the
    # lines that start with a tag (and hold nothing that would split a CMake
    # list: the manifest has no ';', '[' or ']').
    file(STRINGS ${EXE} lines REGEX "^[ \t]*<[^][;]*$")
    set(manifest "")
    set(inside FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^<\\?xml ")
            set(inside TRUE)
            set(manifest "")
        endif()
        if(inside)
            string(APPEND manifest "${line}\n")
            if(line MATCHES "</assembly>")
                break()
            endif()
        endif()
    endforeach()
    if(NOT manifest MATCHES "</assembly>")
        message(FATAL_ERROR "${EXE} carries no manifest")
    endif()
endif()

function(check_setting element namespace expected)
    if(NOT manifest MATCHES "<${element} xmlns=\"${namespace}\">([^<]*)</${element}>")
        message(FATAL_ERROR "the manifest of ${EXE} has no ${element} of ${namespace}:\n${manifest}")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" value)
    string(TOLOWER "${value}" value_lower)
    string(TOLOWER "${expected}" expected_lower)
    if(NOT value_lower STREQUAL expected_lower)
        message(FATAL_ERROR "the manifest of ${EXE} says ${element} \"${value}\", not \"${expected}\"")
    endif()
    message(STATUS "${element}: ${value}")
endfunction()
check_setting(dpiAwareness "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
    "PerMonitorV2, PerMonitor")
check_setting(dpiAware "http://schemas.microsoft.com/SMI/2005/WindowsSettings" "true/pm")

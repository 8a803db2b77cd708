# Fails unless the manifest that the executable carries (its RT_MANIFEST
# resource, read back with windres) names the executable's own architecture
# for itself and for Common Controls 6 (the machine in its PE header), and
# makes it per-monitor DPI aware wherever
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
    # lines that start with a tag or go on with a tag's attributes (and hold
    # nothing that would split a CMake list: the manifest has no ';', '[' or
    # ']').
    file(STRINGS ${EXE} lines REGEX "^[ \t]*(<|[A-Za-z:]+=\")[^][;]*$")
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

# The machine of the PE header: the "PE\0\0" signature lies at the offset
# that the DOS header keeps at 0x3C (little-endian), the machine right after.
function(read_le_hex offset length out)
    file(READ ${EXE} bytes OFFSET ${offset} LIMIT ${length} HEX)
    set(value "")
    string(LENGTH "${bytes}" digits)
    math(EXPR last "${digits} - 2")
    foreach(i RANGE ${last} 0 -2)
        string(SUBSTRING "${bytes}" ${i} 2 byte)
        string(APPEND value "${byte}")
    endforeach()
    set(${out} ${value} PARENT_SCOPE)
endfunction()
read_le_hex(60 4 pe_offset_hex)
math(EXPR pe_offset "0x${pe_offset_hex}")
read_le_hex(${pe_offset} 4 signature)
if(NOT signature STREQUAL "00004550")
    message(FATAL_ERROR "${EXE} has no PE header at 0x${pe_offset_hex}")
endif()
math(EXPR machine_offset "${pe_offset} + 4")
read_le_hex(${machine_offset} 2 machine)
string(TOLOWER "${machine}" machine)
if(machine STREQUAL "014c")
    set(expected_arch x86)
elseif(machine STREQUAL "8664")
    set(expected_arch amd64)
elseif(machine STREQUAL "aa64")
    set(expected_arch arm64)
else()
    message(FATAL_ERROR "${EXE} is for machine 0x${machine}, which this check does not know")
endif()
foreach(assembly TolvaneDrop Microsoft.Windows.Common-Controls)
    if(NOT manifest MATCHES "<assemblyIdentity[^>]* name=\"${assembly}\"[^>]*>")
        message(FATAL_ERROR "the manifest of ${EXE} names no assembly ${assembly}:\n${manifest}")
    endif()
    set(identity "${CMAKE_MATCH_0}")
    if(NOT identity MATCHES "processorArchitecture=\"([^\"]*)\"")
        message(FATAL_ERROR "the manifest of ${EXE} names no architecture for ${assembly}")
    endif()
    set(arch "${CMAKE_MATCH_1}")
    string(TOLOWER "${arch}" arch_lower)
    if(NOT arch_lower STREQUAL expected_arch AND NOT arch STREQUAL "*")
        message(FATAL_ERROR "the manifest of ${EXE} names ${assembly} for \"${arch}\", "
                            "but the executable is for ${expected_arch} (machine 0x${machine})")
    endif()
    message(STATUS "${assembly}: ${arch}, the executable's machine 0x${machine}")
endforeach()

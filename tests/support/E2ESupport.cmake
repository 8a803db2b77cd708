# Helpers of the end-to-end tests that drive the real TolvaneDrop.exe under
# Wine: start it in a fresh folder beside the stand-in encoder (the 32-bit or
# the 64-bit build), find its windows and message boxes, click and type, read
# the screen, probe its handles, run it out of memory, and drag files onto it
# from an X program.
# Included by the test folders that use it, in the Windows build.
set(TOLVANE_E2E_PYTHON /usr/bin/python3 CACHE FILEPATH
    "A Unix python3 with the GTK 3 bindings, for the drag helper")

# The programs under test, as Wine sees them: Z: is the Unix root.
set(tolvane_e2e_drive "${TOLVANE_WINE_DRIVE}")

# The stand-in's builds: the x64 build's own is the 64-bit one; the 32-bit
# build's own is the 32-bit one, and it makes the 64-bit one too where it can.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(stand_in_32 "")
    set(stand_in_64 "${tolvane_e2e_drive}$<TARGET_FILE:tolvane_stand_in>")
else()
    set(stand_in_32 "${tolvane_e2e_drive}$<TARGET_FILE:tolvane_stand_in>")
    if(TOLVANE_STAND_IN_64_EXE)
        set(stand_in_64 ${tolvane_e2e_drive}${TOLVANE_STAND_IN_64_EXE})
    else()
        set(stand_in_64 "")
    endif()
endif()

add_library(e2e_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ToolFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FolderProcesses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextConversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WinePaths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteProbe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemorySqueeze.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DragFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncodeRuns.cpp)
target_include_directories(e2e_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(e2e_support PRIVATE
    "TOLVANE_E2E_TOOL_EXE=\"${tolvane_e2e_drive}${TOLVANE_PROGRAM_EXE}\""
    "TOLVANE_E2E_STAND_IN_32_EXE=\"${stand_in_32}\""
    "TOLVANE_E2E_STAND_IN_64_EXE=\"${stand_in_64}\""
    "TOLVANE_E2E_PYTHON=\"${TOLVANE_E2E_PYTHON}\""
    "TOLVANE_E2E_DRAG_SCRIPT=\"${CMAKE_CURRENT_LIST_DIR}/drag_files.py\"")
target_link_libraries(e2e_support PUBLIC GTest::gtest win32 user32 gdi32)
# Building a test builds what it drives.
add_dependencies(e2e_support TolvaneDrop tolvane_stand_in)
if(TOLVANE_STAND_IN_64_EXE)
    add_dependencies(e2e_support tolvane_stand_in_64)
endif()

# An end-to-end test program: one ctest entry, run alone, since it moves the
# one mouse and reads the one screen. It needs Wine: the tool's folders lie
# under Z:\tmp and every run starts with a real X drag and drop from a Unix
# helper. Elsewhere it is built, and not registered.
function(tolvane_e2e_test name)
    tolvane_wine_test(${name} ${ARGN} WINE_ONLY)
    target_link_libraries(${name} PRIVATE e2e_support)
    if(NOT TEST ${name})
        return()
    endif()
    # Number texts follow the locale: the scripted encoders write a point.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LC_ALL=C.UTF-8")
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
endfunction()

# The architecture that the manifest names for the program and for Common
# Controls 6: the build's own. Windows refuses to start a program whose
# manifest asks for an assembly of another architecture (a side-by-side
# configuration error); Wine starts it without the controls of version 6.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TOLVANE_MANIFEST_ARCH x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(ARM64|arm64|aarch64)$" OR CMAKE_GENERATOR_PLATFORM MATCHES "^ARM64$")
    set(TOLVANE_MANIFEST_ARCH arm64)
else()
    set(TOLVANE_MANIFEST_ARCH amd64)
endif()

# The program's icon, drawn by scripts/make-icon.py.
set(TOLVANE_ICON ${CMAKE_SOURCE_DIR}/app/TolvaneDrop.ico)

# The program's resources: the icon, the version information and the
# manifest, with the numbers of the CMake project, added to `target`. The
# shipped program and the tests' build of it without the DLL search
# restriction share them.
function(tolvane_program_resources target)
    # The version text of the string table: major, then the minor with two digits ("0.04").
    if(PROJECT_VERSION_MINOR LESS 10)
        set(TOLVANE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
    else()
        set(TOLVANE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
    endif()
    set(TOLVANE_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${CMAKE_SOURCE_DIR}/app/TolvaneDrop.manifest.in ${TOLVANE_MANIFEST} @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/app/TolvaneDrop.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    # The resource compiler reports no files that the script takes in: a
    # changed manifest or icon must still rebuild the resources.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${TOLVANE_MANIFEST};${TOLVANE_ICON}")
    tolvane_manifest_from_resources(${target})
endfunction()

# A target whose resource script carries its manifest: the MSVC linker must
# not make one of its own, which would be a second RT_MANIFEST 1 (a
# duplicate resource, and no link).
function(tolvane_manifest_from_resources target)
    if(MSVC)
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()

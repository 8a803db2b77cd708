# TolvaneDrop.exe built apart, by the toolchain named in
# TOLVANE_PROGRAM_TOOLCHAIN, with this build's type and warnings, and no
# tests. The target TolvaneDrop builds it; TOLVANE_PROGRAM_EXE is its path.
include(ExternalProject)
set(program_dir ${CMAKE_BINARY_DIR}/program)
set(TOLVANE_PROGRAM_EXE ${program_dir}/app/TolvaneDrop.exe)
ExternalProject_Add(TolvaneDrop
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${program_dir}
    CMAKE_ARGS
        -G ${CMAKE_GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${TOLVANE_PROGRAM_TOOLCHAIN}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DTOLVANE_WERROR=${TOLVANE_WERROR}
        -DTOLVANE_TESTS=OFF
        -DTOLVANE_PROGRAM_TOOLCHAIN=
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TOLVANE_PROGRAM_EXE})

# The stand-in encoder built once more as a 64-bit program, apart, by the
# toolchain named in TOLVANE_STAND_IN_64_TOOLCHAIN, with this build's type and
# warnings: the encoder that the Windows tests start on 64-bit Windows (a
# 64-bit Wine prefix), where the 32-bit tool runs under WoW64. The target
# tolvane_stand_in_64 builds it; TOLVANE_STAND_IN_64_EXE is its path.
include(ExternalProject)
set(stand_in_64_dir ${CMAKE_BINARY_DIR}/stand_in_64)
set(TOLVANE_STAND_IN_64_EXE ${stand_in_64_dir}/tests/stand_in_encoder/tolvane_stand_in.exe)
ExternalProject_Add(tolvane_stand_in_64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${stand_in_64_dir}
    CMAKE_ARGS
        -G ${CMAKE_GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${TOLVANE_STAND_IN_64_TOOLCHAIN}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DTOLVANE_WERROR=${TOLVANE_WERROR}
        -DTOLVANE_STAND_IN_ONLY=ON
        -DTOLVANE_PROGRAM_TOOLCHAIN=
        -DTOLVANE_STAND_IN_64_TOOLCHAIN=
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TOLVANE_STAND_IN_64_EXE})

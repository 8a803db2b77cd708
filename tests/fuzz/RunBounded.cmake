# Runs a libFuzzer target for a bounded time on a writable copy of its
# starting inputs; fails on any crash, sanitizer report, leak or slow input.
# Usage: cmake -DFUZZER=... -DSTARTING_INPUTS=... -DDICTIONARY=... -DWORK_DIR=... -DSECONDS=30 -P RunBounded.cmake
foreach(variable FUZZER STARTING_INPUTS DICTIONARY WORK_DIR SECONDS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunBounded.cmake needs -D${variable}=...")
    endif()
endforeach()

set(corpus ${WORK_DIR}/corpus)
set(artifacts ${WORK_DIR}/artifacts/)
file(MAKE_DIRECTORY ${corpus} ${artifacts})
file(COPY ${STARTING_INPUTS}/ DESTINATION ${corpus})

# Leaks count as failures; UBSan already stops at its first report.
set(ENV{ASAN_OPTIONS} "detect_leaks=1:abort_on_error=0:$ENV{ASAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")

execute_process(
    COMMAND ${FUZZER}
        -max_total_time=${SECONDS}
        -print_final_stats=1
        -detect_leaks=1
        -timeout=10
        -max_len=8192
        -dict=${DICTIONARY}
        -artifact_prefix=${artifacts}
        ${corpus}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "The fuzzer failed (${result}); the failing input is in ${artifacts}")
endif()

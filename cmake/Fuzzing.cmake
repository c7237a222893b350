# libFuzzer targets (clang only): every object is built with the fuzzer's coverage and the address and
# undefined-behaviour sanitizers, so that the fuzzers see inside the library they drive.
option(KITRESTORE_FUZZ "Build the libFuzzer targets in tests/fuzz (needs clang)" OFF)

if(KITRESTORE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KITRESTORE_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

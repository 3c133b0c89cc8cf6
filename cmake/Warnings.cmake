# Every target of ours builds with the same warning set; warnings are errors in CI.
option(OVEX_WERROR "Treat compiler warnings as errors" OFF)

function(ovex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # g++ 12 at -O3 (Release) warns of overlapping copies inside std::string's own operator+ (a false
    # positive of that compiler, gone in 13); with it, a Release build would not build with warnings as
    # errors.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(OVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

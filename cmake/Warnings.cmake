# Every target of ours builds with the same warning set; warnings are errors in CI.
option(OVEX_WERROR "Treat compiler warnings as errors" OFF)

function(ovex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(OVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

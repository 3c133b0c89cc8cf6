# The Windows program as a folder that runs on a PC without Qt or a compiler: `cmake --install <build> --prefix
# <folder>` puts ovex-terminal.exe there with the Qt libraries, the windows platform plugin, the native style and
# the compiler's runtime beside it; `cpack` (run in the build folder) zips that folder.
#
# The files are named here rather than found by windeployqt: a cross build has no windeployqt (it is a Windows
# program), and Qt 6.4's deploy-script API differs from later ones. Where windeployqt exists (a native build
# with a newer Qt), it is used, as it also knows the libraries that Qt itself was linked against.

# ovex_compiler_runtime(<variable>): the compiler's runtime DLLs the program and Qt need.
function(ovex_compiler_runtime variable)
    set(found "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}")
            # The posix-thread runtime sits in the target's library folder, not the compiler's.
            find_file(path_${dll} ${dll} PATHS /usr/${ovex_mingw_triple}/lib NO_DEFAULT_PATH)
            set(path ${path_${dll}})
        endif()
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "The compiler's runtime ${dll} was not found")
        endif()
        list(APPEND found ${path})
    endforeach()
    set(${variable} ${found} PARENT_SCOPE)
endfunction()

function(ovex_deploy_named_files target)
    # QCustomPlot is linked in statically; the trend window needs Qt Print Support beside it.
    install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
                  $<TARGET_FILE:Qt6::PrintSupport> DESTINATION .)
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    if(TARGET Qt6::QWindowsVistaStylePlugin)
        install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
    endif()
    ovex_compiler_runtime(runtime)
    install(FILES ${runtime} DESTINATION .)
    # Debug information is most of the size of the libraries; the technician's folder has no use for it.
    if(CMAKE_STRIP)
        install(CODE "
            file(GLOB_RECURSE ovex_dlls \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
            foreach(dll IN LISTS ovex_dlls)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\")
            endforeach()
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                            \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${target}>\")")
    endif()
endfunction()

function(ovex_windows_deploy target)
    install(TARGETS ${target} RUNTIME DESTINATION .)
    find_program(OVEX_WINDEPLOYQT windeployqt windeployqt6 HINTS ${QT6_INSTALL_PREFIX}/bin)
    if(NOT CMAKE_CROSSCOMPILING AND OVEX_WINDEPLOYQT AND Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
        qt_generate_deploy_app_script(
            TARGET ${target}
            OUTPUT_SCRIPT deploy_script
            NO_TRANSLATIONS
            NO_UNSUPPORTED_PLATFORM_ERROR)
        install(SCRIPT ${deploy_script})
    else()
        ovex_deploy_named_files(${target})
    endif()

    set(CPACK_GENERATOR ZIP PARENT_SCOPE)
    set(CPACK_PACKAGE_NAME ovex-terminal PARENT_SCOPE)
    set(CPACK_PACKAGE_FILE_NAME ovex-terminal-${PROJECT_VERSION}-windows-x64 PARENT_SCOPE)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF PARENT_SCOPE)
endfunction()

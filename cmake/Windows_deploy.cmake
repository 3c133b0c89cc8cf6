# The Windows program as a folder that runs on a PC without Qt: `cmake --install <build> --prefix <folder>`
# puts ovex-terminal.exe there and lets windeployqt add the Qt libraries, plugins and compiler runtime
# beside it; `cpack` (run in the build folder) zips that folder.
function(ovex_windows_deploy target)
    install(TARGETS ${target} RUNTIME DESTINATION .)
    qt_generate_deploy_app_script(
        TARGET ${target}
        OUTPUT_SCRIPT deploy_script
        NO_TRANSLATIONS
        NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${deploy_script})

    set(CPACK_GENERATOR ZIP PARENT_SCOPE)
    set(CPACK_PACKAGE_NAME ovex-terminal PARENT_SCOPE)
    set(CPACK_PACKAGE_FILE_NAME ovex-terminal-${PROJECT_VERSION}-windows-x64 PARENT_SCOPE)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF PARENT_SCOPE)
endfunction()

# The Windows installer beside the zip: `cmake --build <build> --target windows-installer` installs the
# program's folder (cmake/Windows_deploy.cmake) into <build>/installer-stage and makes
# <build>/ovex-terminal-<version>-setup.exe from it with NSIS (Debian's nsis, makensis).
function(ovex_windows_installer target)
    find_program(OVEX_MAKENSIS makensis)
    if(NOT OVEX_MAKENSIS)
        message(STATUS "makensis not found: no target windows-installer (Debian package nsis)")
        return()
    endif()
    set(stage ${CMAKE_BINARY_DIR}/installer-stage)
    set(list ${CMAKE_BINARY_DIR}/installer-files.nsh)
    set(setup ${CMAKE_BINARY_DIR}/ovex-terminal-${PROJECT_VERSION}-setup.exe)
    set(numbers ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
    foreach(part ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
        string(APPEND numbers .${part})
    endforeach()
    # Four numbers: 0.1 is 0.1.0.0.
    string(REGEX MATCHALL "[0-9]+" count "${numbers}")
    list(LENGTH count parts)
    while(parts LESS 4)
        string(APPEND numbers .0)
        math(EXPR parts "${parts} + 1")
    endwhile()
    add_custom_target(windows-installer
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
        COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage}
        COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DLIST=${list} -P ${PROJECT_SOURCE_DIR}/cmake/windows/installer_files.cmake
        COMMAND ${OVEX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DVERSION4=${numbers} -DFILES=${list}
                -DICON=${PROJECT_SOURCE_DIR}/app/icons/ovex-terminal.ico -DOUTFILE=${setup}
                ${PROJECT_SOURCE_DIR}/cmake/windows/installer.nsi
        COMMENT "Making ${setup}"
        VERBATIM)
    add_dependencies(windows-installer ${target} ovex-flash)
endfunction()

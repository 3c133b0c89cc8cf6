# ovex_windows_resources(<target> <description>): the program's icon, its version information (the project's
# version, product "OVEX terminal", the file description given) and its application manifest (per-monitor DPI
# awareness, common controls 6) as resources of the Windows program <target>.
function(ovex_windows_resources target description)
    set(ovex_name ${target})
    set(ovex_description "${description}")
    set(ovex_icon ${PROJECT_SOURCE_DIR}/app/icons/ovex-terminal.ico)
    # Windows wants four numbers: 0.1 is 0,1,0,0.
    set(parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
    set(numbers "")
    foreach(part IN LISTS parts)
        if(part STREQUAL "")
            set(part 0)
        endif()
        list(APPEND numbers ${part})
    endforeach()
    list(JOIN numbers "," ovex_version_commas)
    list(JOIN numbers "." ovex_version_dots)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(ovex_manifest ${folder}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${ovex_manifest} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${folder}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${folder}/${target}.rc)
    # windres reads neither file by itself: a changed icon or manifest must rebuild the resources.
    set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS "${ovex_icon};${ovex_manifest}")
endfunction()

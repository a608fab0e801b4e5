# tarvex_copy_manual(<target>)
# Copies docs/manual into the folder "manual" beside the target's executable
# after each build, where the window's F1 finds it.
function(tarvex_copy_manual target)
    file(GLOB_RECURSE manual_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/*)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_manual.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs/manual
                $<TARGET_FILE_DIR:${target}>/manual
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${manual_files}
        COMMENT "Copying the manual beside ${target}")
    add_custom_target(${target}_manual DEPENDS ${stamp})
    add_dependencies(${target} ${target}_manual)
endfunction()

# The layer rule, kept by every build: a library includes only headers of the libraries it
# links, and of a library in another folder only the headers that library names in its
# KELMIRA_PUBLIC_HEADERS property; every library it links, it includes something of. The
# table the rule is checked against is read from the targets themselves when the build is
# configured, so the links written in the folders' CMakeLists are the one statement of
# the layers; the same table draws the picture in docs/architecture.md.

# The targets defined in directory and those below it, build tools and tests aside.
function(kelmira_targets_under directory out)
    get_property(found DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        kelmira_targets_under(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(targets)
    foreach(target IN LISTS found)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "UTILITY")
            list(APPEND targets ${target})
        endif()
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# paths relative to the target's folder (or absolute), made relative to the project root.
function(kelmira_project_paths target paths out)
    get_target_property(folder ${target} SOURCE_DIR)
    set(relative)
    foreach(path IN LISTS paths)
        cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${folder} NORMALIZE)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        list(APPEND relative ${path})
    endforeach()
    set(${out} ${relative} PARENT_SCOPE)
endfunction()

# kelmira_layers(FOLDER...): writes the table of the targets in those folders, checks the
# rule on every build, and adds the picture's test and its `layer_picture` switch.
function(kelmira_layers)
    set(targets)
    foreach(folder IN LISTS ARGN)
        kelmira_targets_under(${PROJECT_SOURCE_DIR}/${folder} found)
        list(APPEND targets ${found})
    endforeach()

    set(table "# Written by scripts/layers.cmake from the build's targets.\nset(KELMIRA_TARGETS ${targets})\n")
    set(checked_sources)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(folder ${target} SOURCE_DIR)
        cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(links ${target} LINK_LIBRARIES)
        endif()
        # Project targets are layers; imported ones are the libraries of the field.
        set(project_links)
        set(external_links)
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<TARGET_NAME_IF_EXISTS:(.+)>$" "\\1" link "${link}")
            if(link IN_LIST targets)
                list(APPEND project_links ${link})
            elseif(TARGET ${link})
                list(APPEND external_links ${link})
            endif()
        endforeach()
        get_target_property(sources ${target} SOURCES)
        get_target_property(public ${target} KELMIRA_PUBLIC_HEADERS)
        foreach(list sources public)  # unset on a target without sources or public headers
            if(NOT ${list})
                set(${list})
            endif()
        endforeach()
        kelmira_project_paths(${target} "${sources}" sources)
        kelmira_project_paths(${target} "${public}" public)
        string(APPEND table "set(${target}_TYPE ${type})\nset(${target}_FOLDER ${folder})\n"
                            "set(${target}_LINKS ${project_links})\nset(${target}_EXTERNAL ${external_links})\n"
                            "set(${target}_PUBLIC ${public})\nset(${target}_SOURCES ${sources})\n")
        list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
        list(APPEND checked_sources ${sources})
    endforeach()
    set(table_file ${PROJECT_BINARY_DIR}/layers/table.cmake)
    file(CONFIGURE OUTPUT ${table_file} CONTENT "${table}")

    set(checker ${PROJECT_SOURCE_DIR}/scripts/check-layers.cmake)
    set(stamp ${PROJECT_BINARY_DIR}/layers/checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DTABLE=${table_file} -DROOT=${PROJECT_SOURCE_DIR} -P ${checker}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${checker} ${table_file} ${checked_sources}
        COMMENT "Checking the includes against the library links"
        VERBATIM)
    add_custom_target(layers ALL DEPENDS ${stamp})

    # The picture: compared with the targets by a test, redrawn by
    # `cmake --build BUILD --target layer_picture` (needs Graphviz's dot).
    set(picture ${PROJECT_SOURCE_DIR}/docs/layers.svg)
    set(drawer ${PROJECT_SOURCE_DIR}/scripts/layer-picture.cmake)
    find_program(KELMIRA_DOT dot)
    add_custom_target(layer_picture
        COMMAND ${CMAKE_COMMAND} -DTABLE=${table_file} -DPICTURE=${picture} -DDOT=${KELMIRA_DOT} -DMODE=draw
                -P ${drawer}
        VERBATIM)
    # The picture shows the whole native build; a build without the programs or without
    # SDL2 has fewer layers to compare.
    if(KELMIRA_BUILD_TESTS AND KELMIRA_BUILD_PROGRAMS AND TARGET platform_sdl)
        add_test(NAME LayerPicture.ShowsTheBuildsTargetsAndLinks
                 COMMAND ${CMAKE_COMMAND} -DTABLE=${table_file} -DPICTURE=${picture} -DMODE=compare -P ${drawer})
    endif()
endfunction()

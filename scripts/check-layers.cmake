# Checks every include of every library against the table of the build's targets
# (scripts/layers.cmake writes it):
#   cmake -DTABLE=build/layers/table.cmake -DROOT=. -P scripts/check-layers.cmake
# A header belongs to the target that lists it among its sources (a header no target
# lists, to the file beside it that includes it). A file may include the headers of its
# own target, and of a target it links: any of a target in its own folder, only the
# KELMIRA_PUBLIC_HEADERS of a target in another folder. Every target it links must be
# included from somewhere in it. Modules are left out: they are assembled whole from
# their libraries and hold no code. Fails with one line per fault.
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

set(checked)
foreach(target IN LISTS KELMIRA_TARGETS)
    if(${target}_TYPE STREQUAL "MODULE_LIBRARY")
        continue()
    endif()
    list(APPEND checked ${target})
    foreach(source IN LISTS ${target}_SOURCES)
        set(owner_${source} ${target})
    endforeach()
endforeach()

# The project file an include names, as the compiler finds it: a quoted name next to the
# including file first, then from the root; "" for a file outside the project.
function(resolve_include source delimiter name out)
    cmake_path(GET source PARENT_PATH folder)
    set(candidates ${name})
    if(delimiter STREQUAL "\"")
        list(PREPEND candidates ${folder}/${name})
    endif()
    foreach(candidate IN LISTS candidates)
        if(EXISTS ${ROOT}/${candidate} AND NOT IS_DIRECTORY ${ROOT}/${candidate})
            cmake_path(NORMAL_PATH candidate)
            set(${out} ${candidate} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

set(faults)
foreach(target IN LISTS checked)
    foreach(header IN LISTS ${target}_PUBLIC)
        if(NOT "${owner_${header}}" STREQUAL target)
            list(APPEND faults "${target}: its public header ${header} is not one of its sources")
        endif()
    endforeach()
    set(used)
    # The target's files, and the headers beside them that no target lists, which are
    # taken as the including file's own.
    set(files ${${target}_SOURCES})
    set(scanned)
    while(files)
        list(POP_FRONT files source)
        list(APPEND scanned ${source})
        file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "include[ \t]*([<\"])([^>\"]+)" match "${line}")
            resolve_include(${source} "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" header)
            set(owner "${owner_${header}}")
            if(header AND NOT owner)
                cmake_path(GET source PARENT_PATH source_folder)
                cmake_path(GET header PARENT_PATH header_folder)
                if(header_folder STREQUAL source_folder AND NOT header IN_LIST scanned AND NOT header IN_LIST files)
                    list(APPEND files ${header})
                endif()
            endif()
            if(NOT header OR NOT owner OR owner STREQUAL target)
                continue()
            endif()
            list(APPEND used ${owner})
            if(NOT owner IN_LIST ${target}_LINKS)
                list(APPEND faults "${source}: includes ${header} of ${owner}, which ${target} does not link")
            elseif(NOT ${owner}_FOLDER STREQUAL ${target}_FOLDER AND NOT header IN_LIST ${owner}_PUBLIC)
                string(REPLACE ";" ", " public "${${owner}_PUBLIC}")
                list(APPEND faults "${source}: includes ${header}, which is private to ${owner} (public: ${public})")
            endif()
        endforeach()
    endwhile()
    foreach(link IN LISTS ${target}_LINKS)
        # A library that holds no files (the system's own, on Windows) has nothing to include.
        if(NOT link IN_LIST used AND ${link}_SOURCES)
            list(APPEND faults "${target}: links ${link} but includes nothing of it")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The includes break the layers the library links declare:\n  ${text}")
endif()

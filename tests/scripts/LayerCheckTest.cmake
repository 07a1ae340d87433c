# The layer check on a small tree of six libraries: clean, it passes; with one fault
# added per case, it fails and names that fault.
#   cmake -DCHECKER=scripts/check-layers.cmake -DWORK=DIR -P LayerCheckTest.cmake
cmake_minimum_required(VERSION 3.25)

# display <- raster <- viewer, memory beside them; geometry <- objects share objects/.
set(table [=[
set(KELMIRA_TARGETS display memory raster viewer geometry objects)
set(display_FOLDER display)
set(display_SOURCES display/Target.h)
set(display_PUBLIC display/Target.h)
set(memory_FOLDER memory)
set(memory_SOURCES memory/MemoryManager.h)
set(memory_PUBLIC memory/MemoryManager.h)
set(raster_FOLDER raster)
set(raster_LINKS display @raster_links@)
set(raster_SOURCES raster/Raster.h raster/SpanRows.h raster/ScanConverter.cpp)
set(raster_PUBLIC raster/Raster.h)
set(viewer_FOLDER viewer)
set(viewer_LINKS raster)
set(viewer_SOURCES viewer/ViewerState.h viewer/Redraw.cpp)
set(viewer_PUBLIC viewer/ViewerState.h)
set(geometry_FOLDER objects)
set(geometry_SOURCES objects/Geometry.h objects/Object3D.cpp)
set(geometry_PUBLIC objects/Geometry.h)
set(objects_FOLDER objects)
set(objects_LINKS geometry)
set(objects_SOURCES objects/Strokes3D.h objects/Strokes3D.cpp)
set(objects_PUBLIC objects/Strokes3D.h)
]=])
set(files
    "display/Target.h|"
    "memory/MemoryManager.h|"
    "raster/Raster.h|#include \"display/Target.h\""
    "raster/SpanRows.h|"
    "raster/Unlisted.h|"
    "raster/ScanConverter.cpp|#include \"raster/Raster.h\"\n#include \"SpanRows.h\"\n#include \"Unlisted.h\"\n#include <cstdint>"
    "viewer/ViewerState.h|"
    "viewer/Redraw.cpp|#include \"raster/Raster.h\"\n#include \"viewer/ViewerState.h\""
    "objects/Geometry.h|"
    "objects/Object3D.cpp|#include \"objects/Geometry.h\""
    "objects/Strokes3D.h|#include \"Geometry.h\""
    "objects/Strokes3D.cpp|#include \"objects/Strokes3D.h\"")

# name|file the line is added to|the line|a further link of raster|what the check must say
set(cases
    "clean|||| "
    "wrong way|raster/ScanConverter.cpp|#include \"viewer/ViewerState.h\"||raster/ScanConverter.cpp: includes viewer/ViewerState.h of viewer, which raster does not link"
    "wrong way by a relative path|raster/ScanConverter.cpp|#include \"../viewer/ViewerState.h\"||includes viewer/ViewerState.h of viewer, which raster does not link"
    "wrong way in angle brackets|raster/Raster.h|#include <viewer/ViewerState.h>||raster/Raster.h: includes viewer/ViewerState.h of viewer"
    "wrong way in a header no target lists|raster/Unlisted.h|#include \"viewer/ViewerState.h\"||raster/Unlisted.h: includes viewer/ViewerState.h of viewer, which raster does not link"
    "past a layer|viewer/Redraw.cpp|#include \"display/Target.h\"||includes display/Target.h of display, which viewer does not link"
    "private header|viewer/Redraw.cpp|#include \"raster/SpanRows.h\"||includes raster/SpanRows.h, which is private to raster [(]public: raster/Raster.h[)]"
    "sibling in the same folder|objects/Object3D.cpp|#include \"Strokes3D.h\"||objects/Object3D.cpp: includes objects/Strokes3D.h of objects, which geometry does not link"
    "unused link|||memory|raster: links memory but includes nothing of it")

set(failures)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 target_file)
    list(GET fields 2 line)
    list(GET fields 3 raster_links)
    list(GET fields 4 expected)
    string(STRIP "${expected}" expected)
    string(MAKE_C_IDENTIFIER "${name}" folder)
    set(root ${WORK}/${folder})
    file(REMOVE_RECURSE ${root})
    foreach(entry IN LISTS files)
        string(FIND "${entry}" "|" bar)
        string(SUBSTRING "${entry}" 0 ${bar} path)
        math(EXPR start "${bar} + 1")
        string(SUBSTRING "${entry}" ${start} -1 contents)
        if(path STREQUAL target_file)
            string(APPEND contents "\n${line}")
        endif()
        file(WRITE ${root}/${path} "${contents}\n")
    endforeach()
    string(CONFIGURE "${table}" case_table @ONLY)
    file(WRITE ${root}/table.cmake "${case_table}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${root}/table.cmake -DROOT=${root} -P ${CHECKER}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            list(APPEND failures "${name}: the check failed on a clean tree: ${output}")
        endif()
    elseif(result EQUAL 0)
        list(APPEND failures "${name}: the check passed")
    elseif(NOT output MATCHES "${expected}")
        list(APPEND failures "${name}: the check said: ${output}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()

cmake_minimum_required(VERSION 3.21)
# Fails when a file includes a header of a folder its layer may not use, and when a folder of
# the tree has no line in the table below (every folder is checked; a folder of the table that
# does not exist is simply skipped). SOURCE_DIR is DamageClearingforShop/, TOOLS_DIR tools/;
# headers are included by their path from there ("database/Database.h",
# "scriptrunner/ScriptRunner.h"). Calls upwards already fail to link (the dmgclr_*_layercheck
# programs); this catches header-only use.
#
# From the bottom up; a folder may include its own headers and those of the folders listed.
set(allowed_base                base)
set(allowed_platform            base platform)
set(allowed_widgets             base platform widgets)
set(allowed_database            base database)
set(allowed_database/sqlite     base database database/sqlite)
set(allowed_database/postgresql base database database/postgresql)
set(allowed_database/setup      base database database/sqlite database/postgresql database/setup)
set(database_all database database/sqlite database/postgresql database/setup)
set(allowed_services            base platform ${database_all} services)
# The routines, and those that work on a window's input controls.
set(allowed_module              base platform ${database_all} services module)
set(allowed_inputs              base platform widgets ${database_all} services module inputs)
# Window-less layers above the routines: no widgets, and not each other.
set(allowed_clearing            base platform ${database_all} services module clearing)
set(allowed_report              base platform ${database_all} services module report)
# Damage reasons, line values and the loss analysis: above the clearing layer, no widgets.
set(allowed_analysis            base platform ${database_all} services module clearing analysis)
# The windows, each folder opening only the windows below it, and the public class.
set(below_windows base platform widgets ${database_all} services module inputs clearing report analysis)
set(allowed_printing            ${below_windows} printing)
set(allowed_lossviews           ${below_windows} printing lossviews)
set(allowed_editor              ${below_windows} printing lossviews editor)
set(allowed_browse              ${below_windows} printing lossviews editor browse)
set(allowed_entry               ${below_windows} printing lossviews editor browse entry)
set(windows_all ${allowed_entry})
# tools/: the acceptance-script runner drives the whole component.
set(allowed_scriptrunner        ${windows_all} scriptrunner)

set(failures "")
set(folders_seen "")
foreach(root ${SOURCE_DIR} ${TOOLS_DIR})
    if(NOT IS_DIRECTORY "${root}")
        string(APPEND failures "${root}: no such folder\n")
        continue()
    endif()
    file(GLOB_RECURSE files RELATIVE ${root} ${root}/*.h ${root}/*.cpp)
    foreach(relative ${files})
        get_filename_component(folder ${relative} DIRECTORY)
        if(folder STREQUAL "")
            string(APPEND failures "${root}/${relative}: a file outside every folder's library\n")
            continue()
        endif()
        if(NOT DEFINED allowed_${folder})
            if(NOT folder IN_LIST folders_seen)
                string(APPEND failures "${root}/${folder}/: a folder without a line in the layering table\n")
            endif()
            list(APPEND folders_seen ${folder})
            continue()
        endif()
        list(APPEND folders_seen ${folder})
        file(STRINGS ${root}/${relative} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"(.+)/[^/\"]+\".*" "\\1" target "${line}")
            if(NOT target IN_LIST allowed_${folder})
                string(APPEND failures "${root}/${relative}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "Includes against the layering:\n${failures}")
endif()
list(REMOVE_DUPLICATES folders_seen)
list(JOIN folders_seen ", " shown)
message(STATUS "layering of includes holds in: ${shown}")

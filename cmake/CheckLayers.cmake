# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Fails when a file includes a header of a layer above its own. Headers are named from
# src/ with their layer first, so the layer of an include is its first word.
#   cmake -DSOURCE_DIR=<checkout> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
set(layers core photos gui app)
# What each folder may include; tools sit beside the program, over core and photos.
set(allowed_src_core core)
set(allowed_src_photos core photos)
set(allowed_src_gui core photos gui)
set(allowed_src_app core photos gui app)
set(allowed_tools core photos)

set(faults "")
foreach(folder src/core src/photos src/gui src/app tools)
    string(REPLACE "/" "_" key "${folder}")
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp"
         "${SOURCE_DIR}/${folder}/*.h.in")
    foreach(path IN LISTS files)
        file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([a-z]+)/" found "${line}")
            set(layer "${CMAKE_MATCH_1}")
            if(layer IN_LIST layers AND NOT layer IN_LIST allowed_${key})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
                string(STRIP "${line}" line)
                string(APPEND faults "  ${shown}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes of a higher layer:\n${faults}")
endif()
message(STATUS "Every include keeps to its layer.")

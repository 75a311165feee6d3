# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later

# What `cmake --install` lays out: the program, its desktop entry, icons, AppStream
# metainfo and manual page. The bundled catalogue is inside the executable, so the
# program needs nothing else under share/.
include(GNUInstallDirs)

set(verdalis_dist ${PROJECT_SOURCE_DIR}/dist)
set(verdalis_app_id org.verdalis.Verdalis)

# qt_standard_project_setup gives installed programs a run path to ../lib; this one's
# own libraries are static and the rest are the system's, so it needs none.
set_target_properties(verdalis PROPERTIES INSTALL_RPATH "")
set_target_properties(verdalis-photos PROPERTIES INSTALL_RPATH "")
install(TARGETS verdalis verdalis-photos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${verdalis_dist}/${verdalis_app_id}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${verdalis_dist}/${verdalis_app_id}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The PNGs are rendered from the SVG by dist/icons/render.sh and committed.
set(VERDALIS_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size IN LISTS VERDALIS_ICON_SIZES)
    install(FILES ${verdalis_dist}/icons/hicolor/${size}x${size}/apps/${verdalis_app_id}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${verdalis_dist}/icons/hicolor/scalable/apps/${verdalis_app_id}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog go compressed, as Debian wants them; -n keeps the
# file's name and time out of the gzip header so that two builds give the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(verdalis_gzipped)
function(verdalis_install_gzipped source name destination)
    set(copy ${PROJECT_BINARY_DIR}/dist/${name})
    get_filename_component(folder ${copy} DIRECTORY)
    add_custom_command(
        OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${copy}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    install(FILES ${copy}.gz DESTINATION ${destination})
    set(verdalis_gzipped ${verdalis_gzipped} ${copy}.gz PARENT_SCOPE)
endfunction()
verdalis_install_gzipped(${verdalis_dist}/verdalis.1 verdalis.1 ${CMAKE_INSTALL_MANDIR}/man1)
verdalis_install_gzipped(${verdalis_dist}/verdalis-photos.1 verdalis-photos.1 ${CMAKE_INSTALL_MANDIR}/man1)
# The same pages in Simplified Chinese, the language of the program's windows.
foreach(page verdalis verdalis-photos)
    verdalis_install_gzipped(${verdalis_dist}/zh_CN/${page}.1 zh_CN/${page}.1 ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
endforeach()
# The Debian package's changelog; keep its versions in step with the metainfo's releases.
verdalis_install_gzipped(${verdalis_dist}/changelog changelog ${CMAKE_INSTALL_DATADIR}/doc/verdalis)
add_custom_target(verdalis_gzipped_docs ALL DEPENDS ${verdalis_gzipped})

# Named for the package, not the CMake project, as /usr/share/doc/<package> is.
install(FILES ${verdalis_dist}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/verdalis)

# What `cmake --install` lays out: the program, its desktop entry, icons, AppStream
# metainfo and manual page. The bundled catalogue is inside the executable, so the
# program needs nothing else under share/.
include(GNUInstallDirs)

set(verdalis_dist ${PROJECT_SOURCE_DIR}/dist)
set(verdalis_app_id org.verdalis.Verdalis)

# qt_standard_project_setup gives installed programs a run path to ../lib; this one's
# own libraries are static and the rest are the system's, so it needs none.
set_target_properties(verdalis PROPERTIES INSTALL_RPATH "")
install(TARGETS verdalis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

# Manual pages go compressed, as Debian wants them; -n keeps the file's name and time
# out of the gzip header so that two builds give the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(verdalis_manpage ${PROJECT_BINARY_DIR}/dist/verdalis.1)
add_custom_command(
    OUTPUT ${verdalis_manpage}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${verdalis_dist}/verdalis.1 ${verdalis_manpage}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${verdalis_manpage}
    DEPENDS ${verdalis_dist}/verdalis.1
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_target(verdalis_manpage ALL DEPENDS ${verdalis_manpage}.gz)
install(FILES ${verdalis_manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Named for the package, not the CMake project, as /usr/share/doc/<package> is.
install(FILES ${verdalis_dist}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/verdalis)

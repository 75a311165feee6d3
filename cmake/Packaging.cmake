# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later

# A Debian package of what cmake/Install.cmake lays out:
#   cmake --build build && (cd build && cpack -G DEB)
set(VERDALIS_PACKAGE_MAINTAINER "Verdalis maintainers <verdalis@mail.example.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(VERDALIS_HOMEPAGE "" CACHE STRING "The project's web address, for the package's Homepage field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verdalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Verdalis)
set(CPACK_PACKAGE_CONTACT ${VERDALIS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up the plants of China and see their photos")
set(CPACK_PACKAGE_DESCRIPTION
"Verdalis looks up plants by their photos. Its catalogue holds the accepted
names of the Checklist of Plant Species in China (2023 edition) and photos from
Wikimedia Commons. It browses plants by family, searches plant and family
names (anywhere in the name or with wildcards), opens a plant's photo page and
keeps a search history. All of its text is Simplified Chinese.")
if(VERDALIS_HOMEPAGE)
    set(CPACK_PACKAGE_HOMEPAGE_URL ${VERDALIS_HOMEPAGE})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the Qt, SQLite and ICU libraries the program links. Without
# dpkg-dev CPack quietly leaves them out, so say so when configuring.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS_EXECUTABLE)
    message(WARNING "dpkg-shlibdeps not found (Debian package dpkg-dev): "
        "a Debian package built now would not depend on the libraries it links")
endif()
# What the linker does not show: the windows are laid out for the Song face AR PL
# UMing, and the About window falls back on Noto CJK. (QtWebEngineProcess, in
# libqt6webenginecore6-bin, comes with the symbols file of libqt6webenginecore6.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, fonts-noto-cjk")
# The About window opens web and chat links with the desktop's handler.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# A RelWithDebInfo build's debugging symbols are 10 of the program's 24 MB.
set(CPACK_STRIP_FILES ON)

# A source package is the repository without its builds.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/build-[^/]*/")

include(CPack)

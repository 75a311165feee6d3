# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The compile settings every target of the project shares, on one interface target:
# link verdalis_compile_settings instead of setting flags for a whole directory.
add_library(verdalis_compile_settings INTERFACE)

# Chinese text everywhere: let the compiler catch every implicit 8-bit conversion.
target_compile_definitions(verdalis_compile_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
# Strict on purpose: a shadowed name, a C cast or a silent narrowing (a qsizetype into an
# int, a double into an int) is how wrong rows and cut-off text slip in.
target_compile_options(verdalis_compile_settings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wconversion -Wsign-conversion>)

# CI turns every warning into an error; off by default so that a newer compiler's new
# warnings do not stop someone building a release.
option(VERDALIS_WERROR "Treat compiler warnings as errors" OFF)
if(VERDALIS_WERROR)
    target_compile_options(verdalis_compile_settings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

option(VERDALIS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VERDALIS_SANITIZE)
    # Any report fails the run: a sanitizer finding is a fault, not a warning.
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(verdalis_compile_settings INTERFACE ${sanitizers})
    target_link_options(verdalis_compile_settings INTERFACE ${sanitizers})
endif()

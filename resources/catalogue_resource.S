/* SPDX-FileCopyrightText: 2026 The Verdalis developers */
/* SPDX-License-Identifier: GPL-2.0-or-later */

/* The bundled catalogue's resource file, as its bytes. */
    .section .rodata
    .global verdalis_catalogue_resource
    .type verdalis_catalogue_resource, @object
    .balign 16
verdalis_catalogue_resource:
    .incbin VERDALIS_CATALOGUE_RCC
    .size verdalis_catalogue_resource, . - verdalis_catalogue_resource
    .section .note.GNU-stack, "", @progbits

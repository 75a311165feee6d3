#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a temporary prefix, then checks that the files a desktop needs
# are laid out there, agree with one another and pass desktop-file-validate, appstreamcli
# and the manual page linters without a word.
# Usage: check-install.sh CMAKE BUILD_DIR VERSION
set -euo pipefail

cmake=$1 build=$2 version=$3
id=org.verdalis.Verdalis
icon_sizes=(16 22 24 32 48 64 128 256)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
cd "$prefix"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Exactly these files: nothing missing, and no test, tool or library along with them.
expected=(
    bin/verdalis
    bin/verdalis-photos
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/verdalis.1.gz
    share/man/man1/verdalis-photos.1.gz
    share/man/zh_CN/man1/verdalis.1.gz
    share/man/zh_CN/man1/verdalis-photos.1.gz
    share/doc/verdalis/copyright
    share/doc/verdalis/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
layout=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(find . -type f -printf '%P\n' | sort)) ||
    fail "installed files differ from the expected ones (< missing, > unexpected):"$'\n'"$layout"
for program in verdalis verdalis-photos; do
    [ -x "bin/$program" ] || fail "bin/$program is not executable"
done

# A PNG's size is in its IHDR chunk, which must come first: width and height as 32-bit
# big-endian numbers at bytes 16 and 20.
png_size() {
    local bytes
    read -r -a bytes < <(od -An -v -tu1 -w24 -N24 "$1")
    [ "${#bytes[@]}" -eq 24 ] || return 1
    [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || return 1
    [ "${bytes[*]:12:4}" = "73 72 68 82" ] || return 1
    echo "$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))x$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))"
}
for size in "${icon_sizes[@]}"; do
    png="share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || continue
    actual=$(png_size "$png") || actual="not a PNG"
    [ "$actual" = "${size}x${size}" ] || fail "$png is $actual"
done
svg="share/icons/hicolor/scalable/apps/$id.svg"
[ ! -f "$svg" ] || grep -q '<svg[^>]*viewBox="0 0 48 48"' "$svg" || fail "$svg has no square <svg> root"

desktop="share/applications/$id.desktop"
if [ -f "$desktop" ]; then
    # Hints pass (it is in two main categories, Education and Science, on purpose).
    if ! report=$(desktop-file-validate "$desktop" 2>&1) || grep -Eq ': (error|warning):' <<<"$report"; then
        fail "desktop-file-validate:"$'\n'"$report"
    fi
    key() { sed -n "s/^$1=//p" "$desktop"; }
    exec_program=$(key Exec | cut -d' ' -f1)
    [ -f "bin/$exec_program" ] && [ -x "bin/$exec_program" ] || fail "Exec=$(key Exec) does not start an installed program"
    [ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon) is not the installed icon's name $id"
fi

metainfo="share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
    # Only pedantic remarks pass: the reverse-DNS id has capitals, as desktop ids do.
    if ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || grep -Eq '^[EWI]:' <<<"$report"; then
        fail "appstreamcli validate:"$'\n'"$report"
    fi
    grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
fi

# The Chinese pages are read through preconv (-k), and mandoc's style remark on lines
# over 80 bytes is left out for them: it counts each Chinese character as its escape,
# eight bytes.
for manpage in share/man/man1/verdalis.1.gz share/man/man1/verdalis-photos.1.gz \
    share/man/zh_CN/man1/verdalis.1.gz share/man/zh_CN/man1/verdalis-photos.1.gz; do
    page=$(basename "$manpage" .1.gz)
    title=$(tr '[:lower:]' '[:upper:]' <<<"$page")
    groff_input=() mandoc_level=()
    if [[ $manpage == */zh_CN/* ]]; then
        groff_input=(-k) mandoc_level=(-W warning)
    fi
    if [ -f "$manpage" ]; then
        report=$(zcat "$manpage" | LC_ALL=C.UTF-8 groff "${groff_input[@]}" -man -z -ww -Tutf8 2>&1) &&
            [ -z "$report" ] || fail "groff warns about the manual page $manpage:"$'\n'"$report"
        # Style remarks too: they are what makes a page read badly in a terminal.
        report=$(mandoc -Tlint "${mandoc_level[@]}" "$manpage" 2>&1) && [ -z "$report" ] ||
            fail "mandoc -Tlint:"$'\n'"$report"
        zcat "$manpage" | grep -q "^\.TH $title 1 .*\"Verdalis $version\"" ||
            fail "the manual page $manpage's title line does not name Verdalis $version"
    fi
done

changelog=share/doc/verdalis/changelog.gz
if [ -f "$changelog" ]; then
    latest=$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version 2>&1) || latest="unreadable: $latest"
    [ "$latest" = "$version" ] || fail "the changelog's latest version is $latest, not $version"
fi

((failures == 0)) || exit 1
echo "installed layout checked: ${#expected[@]} files"

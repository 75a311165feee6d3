#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package with CPack into a temporary folder and checks its control
# fields: dpkg-shlibdeps found the libraries the program links (without dpkg-dev CPack
# quietly leaves them out), and the fonts are there.
# Usage: check-deb.sh CPACK BUILD_DIR VERSION
set -euo pipefail

cpack=$1 build=$2 version=$3

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    exit 1
fi
deb=$out/verdalis_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb; cpack made: $(ls "$out")" >&2; exit 1; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = verdalis ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"

# Package names only, versions and alternatives dropped.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort -u)
for package in libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin \
    libsqlite3-0 libicu72 libzip4 fonts-arphic-uming fonts-noto-cjk; do
    grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done

contents=$(dpkg-deb -c "$deb")
for path in usr/bin/verdalis usr/bin/verdalis-photos usr/share/applications/org.verdalis.Verdalis.desktop \
    usr/share/metainfo/org.verdalis.Verdalis.metainfo.xml usr/share/man/man1/verdalis.1.gz \
    usr/share/man/man1/verdalis-photos.1.gz usr/share/man/zh_CN/man1/verdalis.1.gz \
    usr/share/man/zh_CN/man1/verdalis-photos.1.gz \
    usr/share/doc/verdalis/copyright usr/share/doc/verdalis/changelog.gz; do
    grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done
awk '$2 != "root/root" { bad = 1; print "FAIL: not owned by root: " $0 > "/dev/stderr" } END { exit bad }' \
    <<<"$contents" || failures=$((failures + 1))

((failures == 0)) || exit 1
echo "$(basename "$deb"): Depends: $(field Depends)"

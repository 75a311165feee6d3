#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
"""A GBIF download for measuring the import's memory, written as it is zipped (nothing
big is held): `large-dwca.py out.zip GIGABYTES [SPREAD] [ROWS]`. multimedia.txt repeats
a block of ROWS image rows (default 100), one in four of an occurrence the archive
has, the others of occurrences it lacks; one row in SPREAD blocks varies. With ROWS 4
five gigabytes of rows zip to about 26 MB. Measure with
  /usr/bin/time -v verdalis-photos import --dwca out.zip --catalogue copy-of-db.dat"""
import sys
import zipfile

out, gigabytes = sys.argv[1], float(sys.argv[2])
SPREAD = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
ROWS = int(sys.argv[4]) if len(sys.argv) > 4 else 100
target = int(gigabytes * 1024**3)
names = ["Rosa chinensis", "Ginkgo biloba", "Nelumbo nucifera", "Osmanthus fragrans"]
with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    with z.open("occurrence.txt", "w", force_zip64=True) as f:
        f.write(b"gbifID\tscientificName\tspecies\tacceptedScientificName\n")
        for i in range(1, 1001):
            n = names[i % len(names)].encode()
            f.write(b"%d\t%s L.\t%s\t%s L.\n" % (i, n, n, n))
    with z.open("multimedia.txt", "w", force_zip64=True) as f:
        f.write(b"gbifID\ttype\tformat\tidentifier\treferences\tcreator\tlicense\trightsHolder\n")
        # Blocks of ROWS rows; a block's first row varies once in SPREAD blocks.
        written, block_number = 0, 0
        while written < target:
            lines = []
            for row in range(ROWS):
                known = row % 4 == 0
                gbif = row // 4 + 1 if known else 5000000000 + row
                varied = block_number if row == 0 and block_number % SPREAD == 0 else 0
                lines.append(b"%d\tStillImage\timage/jpeg\thttps://photos.example.org/gbif/%d.jpg\t"
                             b"https://www.gbif.org/occurrence/%d\tLi Wei %d\tCC0\tExample Herbarium\n"
                             % (gbif, gbif, gbif, varied))
            block = b"".join(lines)
            f.write(block)
            written += len(block)
            block_number += 1

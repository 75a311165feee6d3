// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The versions of a photo a page loads: one sized for the page and a larger one for
// the enlarged view, made from the address the catalogue keeps (which stays as it is).
namespace PhotoVersions {

enum class Use
{
    Page,
    Enlarged
};

// Commons makes thumbnails in its standard widths only and refuses any other.
inline constexpr int commonsPageWidth = 960;
inline constexpr int commonsEnlargedWidth = 1280;

// The address of `address`'s version for `use`:
// - a Wikimedia Commons original (…/commons/{a}/{ab}/{File}): its standard-width
//   thumbnail …/commons/thumb/{a}/{ab}/{File}/{width}px-{File}, an SVG's as .png and a
//   TIFF's as lossy-page1-….jpg, a long name as "thumbnail", as Commons names them;
// - an iNaturalist photo (…/photos/{id}/{size}.{ext}): size `medium` or `large`;
// - anything else (one's own files, other servers) as it is; the page scales it.
QString sized(const QString& address, Use use);

// The file name in a Wikimedia Commons original's address, percent-decoded and its
// underscores kept ("Dill_blüht.jpg" of …/commons/a/ab/Dill_bl%C3%BCht.jpg); empty for
// any other address.
QString commonsFileName(const QString& address);

} // namespace PhotoVersions

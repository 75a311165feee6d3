// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"

#include <QList>
#include <QString>
#include <QStringList>

// Photos one took oneself, in a folder with a subfolder per plant:
//
//     照片/
//         月季花/              the plant's Chinese or Latin name
//             花.jpg
//             叶.PNG
//             credits.tsv      optional: file <tab> author <tab> licence
//         Ginkgo biloba/
//             ...
//
// Each image file (jpg, jpeg, png, webp, the extension in any case) of a plant folder
// whose first bytes are those of a JPEG, PNG, WebP or GIF is one photo, its source ownPhotosSource(). A
// credits.tsv may give the author and licence of the files it names, one line each; its first line may be the
// header `file<tab>author<tab>licence` (or license).
namespace PhotoFolder {

// Whether `fileName`'s extension is one of a photo.
bool isPhotoFileName(const QString& fileName);

// The photos under `directory`, plant folders and then files sorted by name (as
// UTF-16, the same everywhere). Each photo's only name is its folder's name, its
// address the file's file:// address, its caption the file's name without the
// extension. What is there but no photo (hidden files and folders, files of other
// kinds or whose bytes are no image, folders inside plant folders, anything directly
// in `directory`) goes to
// `skipped`, a path each, in the same order. On failure `photos` and `skipped` are
// empty and `error` says what is wrong, in Chinese, naming the folder or file.
bool read(const QString& directory, QList<IncomingPhoto>* photos, QStringList* skipped,
          QString* error = nullptr);

} // namespace PhotoFolder

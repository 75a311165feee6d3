// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Which plants a plant list shows (the list menu's 只列出有照片的植物). A plant has
// photos when a row of `list` of its name has a photo path, as PhotoCounts counts
// them; the family list is never filtered.
enum class PlantFilter
{
    All,
    WithPhotos,
};

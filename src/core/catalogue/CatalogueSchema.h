// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// Names in the catalogue file. Code addresses columns by position; the names are
// here for the statements and for the tool that builds catalogues.
namespace CatalogueSchema {

// Table `list`: one row per photo.
inline QString listTable()
{
    return QStringLiteral("list");
}
inline QString nameColumn()
{
    return QStringLiteral("中文名");
} // position 0
inline QString familyColumn()
{
    return QStringLiteral("科名");
} // position 1
inline QString captionColumn()
{
    return QStringLiteral("照片内容");
} // position 2
inline QString pathColumn()
{
    return QStringLiteral("URL");
} // position 3

enum ListColumn : short
{
    Name = 0,
    Family = 1,
    Caption = 2,
    Path = 3
};

// Table `搜索历史`: one row per search keyword.
inline QString historyTable()
{
    return QStringLiteral("搜索历史");
}
inline QString keywordColumn()
{
    return QStringLiteral("关键字");
} // position 0
inline QString timeColumn()
{
    return QStringLiteral("时间");
} // position 1

enum HistoryColumn : short
{
    Keyword = 0,
    Time = 1
};

// Our own tables beside `list`: what the checklist says of each plant, and where
// each photo comes from (licence, author, source, and the page that credits it).
inline QString plantsTable()
{
    return QStringLiteral("plant_names");
}
inline QString photoSourcesTable()
{
    return QStringLiteral("photo_sources");
}
// The column of photo_sources with the address of each photo's page at its source.
// Catalogues written before it was added lack it; their photos are credited without
// a link.
inline QString sourcePageColumn()
{
    return QStringLiteral("source_page");
}

// The forms each plant and each family is also found by (see SearchForms), a row for
// each name of `list` (and each family), so that a search can find every name there:
// `pinyin_forms` holds the pinyin without tones or blanks and its initials, one
// per line ("juhua\njh"); `latin_forms` the Latin name in lower case and, on a line
// of its own, the same without its infraspecific marker where it has one. A search
// reads every row, and two columns of lines read faster than a column for each form.
// Catalogues written before these tables existed lack them; a search then matches
// Chinese names only.
inline QString searchFormsTable()
{
    return QStringLiteral("search_forms");
}
inline QString familyFormsTable()
{
    return QStringLiteral("family_forms");
}

// The Chinese characters the names and families of `list` use, one row each. What
// they use is simplified text as the catalogue writes it, so a keyword's character
// found here is never converted as if it were a traditional one (see ChineseScript).
// Catalogues written before it lack it; their names are asked instead.
inline QString nameCharactersTable()
{
    return QStringLiteral("name_characters");
}
inline QString createNameCharactersStatement()
{
    return QStringLiteral("CREATE TABLE name_characters (character TEXT PRIMARY KEY);");
}

// Name of the collation every text column of the catalogue is declared with.
inline constexpr char collationName[] = "zh_pinyin";

// The caption given to the single row of a plant that has no photo yet.
inline QString noPhotoCaption()
{
    return QStringLiteral("暂无照片");
}

// How date-and-time values are stored (text, so that they sort in time order): to
// the millisecond, so that searches within one second keep their order. Rows stored
// to the second (the shipped ones, older files) sort before every later millisecond
// of their second and read as well.
inline constexpr char16_t timeFormat[] = u"yyyy-MM-dd HH:mm:ss.zzz";
inline constexpr char16_t secondsTimeFormat[] = u"yyyy-MM-dd HH:mm:ss";

// Every text column is declared with the Chinese collation, so `=` and `order by`
// compare under it without each statement having to say so.
inline QString createStatements()
{
    return QStringLiteral(
        "CREATE TABLE list (中文名 TEXT COLLATE zh_pinyin, 科名 TEXT COLLATE zh_pinyin, "
        "照片内容 TEXT COLLATE zh_pinyin, URL TEXT COLLATE zh_pinyin);"
        "CREATE TABLE 搜索历史 (关键字 TEXT COLLATE zh_pinyin, 时间 DATETIME);"
        "CREATE TABLE plant_names (中文名 TEXT COLLATE zh_pinyin, 科名 TEXT COLLATE zh_pinyin, "
        "latin_name TEXT, author TEXT, family_latin TEXT, genus TEXT COLLATE zh_pinyin, genus_latin TEXT, "
        "name_pinyin TEXT, family_pinyin TEXT, genus_pinyin TEXT, phylum TEXT COLLATE zh_pinyin, "
        "infraspecies_marker TEXT, checklist_id TEXT);"
        "CREATE TABLE photo_sources (URL TEXT, base_address TEXT, licence TEXT, author TEXT, "
        "source TEXT, latin_name TEXT, source_page TEXT);"
        "CREATE INDEX photo_sources_url ON photo_sources (URL);");
}

// Our tables for photos brought in after the catalogue was built (verdalis-photos):
// the copies kept for use offline, a file each in the folder `photos` beside the
// catalogue file, named relative to it; the plants a photo service was already asked
// about, so that a run that stopped goes on where it was; the requests made to a
// service each day (UTC, "2026-12-13"), so that runs keep within its daily limit; and
// the photos the user took out, which a newer bundled catalogue then does not bring back.

inline QString offlinePhotosTable()
{
    return QStringLiteral("offline_photos");
}
inline QString fetchAttemptsTable()
{
    return QStringLiteral("fetch_attempts");
}
inline QString fetchRequestsTable()
{
    return QStringLiteral("fetch_requests");
}
inline QString removedPhotosTable()
{
    return QStringLiteral("removed_photos");
}
inline QString createPhotoToolStatements()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS offline_photos (URL TEXT PRIMARY KEY, file TEXT, bytes INTEGER);"
        "CREATE TABLE IF NOT EXISTS fetch_attempts (source TEXT, latin_name TEXT, outcome TEXT, "
        "time TEXT, PRIMARY KEY (source, latin_name));"
        "CREATE TABLE IF NOT EXISTS fetch_requests (source TEXT, day TEXT, requests INTEGER, "
        "PRIMARY KEY (source, day));"
        "CREATE TABLE IF NOT EXISTS removed_photos (URL TEXT PRIMARY KEY);");
}
// The folder beside the catalogue file that holds the offline copies.
inline QString offlineFolderName()
{
    return QStringLiteral("photos");
}

// The search forms' tables, written with the rows of `list` by the catalogue builder
// (a catalogue that has them has a row there for each of its names and families). The
// forms are plain lower-case letters, compared as bytes, and have no index: the
// keyword may stand anywhere in a form, so a search reads every row.
inline QString createFormsStatements()
{
    return QStringLiteral(
        "CREATE TABLE search_forms (中文名 TEXT COLLATE zh_pinyin, 科名 TEXT COLLATE zh_pinyin, "
        "pinyin_forms TEXT, latin_forms TEXT);"
        "CREATE TABLE family_forms (科名 TEXT COLLATE zh_pinyin, pinyin_forms TEXT, latin_forms TEXT);");
}

// The families' index by their bytes: the family list jumps through it from one family
// to the next instead of reading every row. Bytes, because the list tells families
// apart as text does; list_family's collation takes "A科" and "Ａ科" for one. Catalogues
// written before it lack it, and their family list reads the rows.
inline QString familyBytesIndex()
{
    return QStringLiteral("list_family_bytes");
}
inline QString createFamilyBytesIndexStatement()
{
    return QStringLiteral("CREATE INDEX list_family_bytes ON list (科名 COLLATE BINARY);");
}

// The search forms in name order, the forms beside each name: a search walks them as
// the name index has the names, so the rows of the first names found come before the
// last form is read. Catalogues written before it lack it; a search then reads the
// forms table whole first.
inline QString searchFormsIndex()
{
    return QStringLiteral("search_forms_name");
}

// The paths and names of `list` as bytes: the photo counts read the few rows with a
// path (`URL collate binary > ''`) instead of every row. A whole index, not one of
// those rows alone: the catalogue's check reads every index without a condition.
inline QString photoRowsIndex()
{
    return QStringLiteral("list_photos");
}

// Made once the rows are in. A plant's rows come from the name index, and a search's
// rows stream from it in name order as they are found, instead of after a sort of
// them all; rows of one name or family still come in stored order.
inline QString createIndexStatements()
{
    return QStringLiteral("CREATE INDEX list_name ON list (中文名);"
                          "CREATE INDEX list_family ON list (科名);"
                          "CREATE INDEX plant_names_name ON plant_names (中文名);"
                          "CREATE INDEX history_keyword ON 搜索历史 (关键字);") +
           createFamilyBytesIndexStatement() +
           QStringLiteral(
               "CREATE INDEX search_forms_name ON search_forms (中文名, pinyin_forms, latin_forms);"
               "CREATE INDEX list_photos ON list (URL COLLATE BINARY, 中文名 COLLATE BINARY);");
}

} // namespace CatalogueSchema

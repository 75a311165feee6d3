// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

// The search history in table `搜索历史`: one row per keyword with the time of its
// latest search.
namespace SearchHistory {

// The keywords, newest first, repeats as stored; a row without a keyword lists as
// the empty text.
bool keywords(Database& db, QStringList* out, QString* error = nullptr);

// Removes every row with one statement, in one transaction.
bool clear(Database& db, QString* error = nullptr);

// Records a search: the first row (in stored order) holding a known keyword, as the
// engine compares text, gets its time renewed and the new text; any other text
// gets a row of its own, whatever its
// length or characters. The find and the write are one transaction, which waits
// for the write lock while another copy of the program writes. Keywords recorded
// within one millisecond keep their order.
bool record(Database& db, const QString& keyword, const QDateTime& when, QString* error = nullptr);

// The item that ends the name box's list and clears the history when chosen.
QString clearItem();
// Whether a text chosen in the name box clears the history: any text holding 清空列表.
bool clearsHistory(const QString& text);
// Whether a text selects exact matching: any text holding "*".
bool selectsExactMode(const QString& text);

} // namespace SearchHistory

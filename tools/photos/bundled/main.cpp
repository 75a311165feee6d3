// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// verdalis-bundled-photos CATALOGUE OUTPUT: writes the addresses of the photos in the
// catalogue the program carries as a C++ source for the photo tool, which leaves those
// photos in unless it is asked to take them out too. Run when the tool is built.

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The raw string's end mark: an address holding it would end the string early.
constexpr char endMark[] = ")bundled\"";

bool addressesOf(const QString& catalogue, QStringList* addresses, QString* error)
{
    // Read from a copy: the build packs the catalogue itself meanwhile, and opening
    // it may leave the engine's side files beside it.
    QTemporaryDir folder;
    const QString copy = folder.filePath(u"db.dat"_s);
    if (!folder.isValid() || !QFile::copy(catalogue, copy)) {
        *error = u"cannot copy %1"_s.arg(catalogue);
        return false;
    }
    Database db;
    if (!db.open(copy, Database::OpenMode::Private, error))
        return false;
    auto rows = db.query(
        {u"select URL from photo_sources union select URL from list where length(URL) > 0"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        const QString address = rows->text(0);
        if (address.contains(u'\n') || address.contains(QLatin1StringView(endMark))) {
            *error = u"an address that cannot be listed: %1"_s.arg(address);
            return false;
        }
        if (!address.isEmpty())
            addresses->append(address);
        if (!rows->next(error))
            return false;
    }
    std::sort(addresses->begin(), addresses->end());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: verdalis-bundled-photos CATALOGUE OUTPUT\n", stderr);
        return 2;
    }
    QStringList addresses;
    QString error;
    if (!addressesOf(arguments.at(1), &addresses, &error)) {
        std::fprintf(stderr, "verdalis-bundled-photos: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray text = "// Written by verdalis-bundled-photos from the bundled catalogue.\n"
                            "#include \"BundledPhotos.h\"\n"
                            "const char* const BundledPhotos::addressList = R\"bundled(" +
                            addresses.join(u'\n').toUtf8() + endMark + ";\n";
    QSaveFile output(arguments.at(2));
    if (!output.open(QIODevice::WriteOnly) || output.write(text) != text.size() || !output.commit()) {
        std::fprintf(stderr, "verdalis-bundled-photos: %s: %s\n", qPrintable(arguments.at(2)),
                     qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}

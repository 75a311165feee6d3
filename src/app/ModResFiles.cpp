#include "app/ModResFiles.h"

#include "catalogue/CatalogueFile.h"
#include "support/ProgramResources.h"
#include "windows/Form1.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace ModResFiles {

QString& strSysDir()
{
    static QString directory;
    return directory;
}

bool& blnFreeShown()
{
    static bool shown = false;
    return shown;
}

namespace {

// The windows are laid out for a Song (Ming) face at 9 points, whose lines are far
// shorter than those of the usual sans-serif CJK faces: with one of those, labels
// would lose their second line. Use a Song face where the system has one.
void useSongFace()
{
    const QStringList families = QFontDatabase::families();
    for (const QString& song : {u"SimSun"_s, u"AR PL UMing CN"_s, u"AR PL UMing TW"_s}) {
        if (families.contains(song)) {
            QApplication::setFont(QFont(song, 9));
            return;
        }
    }
}

} // namespace

int Main()
{
    useSongFace();
    // Every window of the program, the main window first, shows the leaf.
    QApplication::setWindowIcon(ProgramResources::programIcon());
    // Reading a big catalogue through takes a while: only when asked.
    CatalogueFile::setFullCheck(QCoreApplication::arguments().contains(u"--check-catalogue"_s));
    Form1 form;
    QString error;
    if (!form.Load(&error)) {
        // The line goes out first: the window waits for the user.
        QString line = error;
        line.replace(u'\n', u' ');
        std::fprintf(stderr, "verdalis: %s\n", line.toUtf8().constData());
        std::fflush(stderr);
        QMessageBox::critical(nullptr, u"Verdalis"_s, error);
        return 1;
    }
    form.show();
    return QApplication::exec();
}

} // namespace ModResFiles

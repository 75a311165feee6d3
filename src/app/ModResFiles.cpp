#include "ModResFiles.h"

#include "Form1.h"
#include "ProgramResources.h"

#include <QApplication>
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

int Main()
{
    // Every window of the program, the main window first, shows the leaf.
    QApplication::setWindowIcon(ProgramResources::programIcon());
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

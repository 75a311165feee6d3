// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CommandLine.h"

#include "core/support/Errors.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString helpHint = u"请用 verdalis --help 查看可用的选项。"_s;

// The options QGuiApplication, QApplication and the X11 platform take out of argv
// themselves. They are known here only so that they are not refused; the help does
// not list them.
QList<QCommandLineOption> qtOptions()
{
    QList<QCommandLineOption> options;
    for (const QString& name :
         {u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s, u"qwindowgeometry"_s,
          u"qwindowicon"_s, u"qwindowtitle"_s, u"session"_s, u"display"_s, u"name"_s, u"visual"_s,
          u"geometry"_s, u"title"_s, u"icon"_s, u"style"_s, u"stylesheet"_s, u"qmljsdebugger"_s}) {
        QCommandLineOption option(name, QString(), u"value"_s);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(option);
    }
    for (const QString& name : {u"reverse"_s, u"widgetcount"_s, u"testability"_s, u"nograb"_s, u"dograb"_s}) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(option);
    }
    return options;
}

// Qt's options that say where and how windows show, which the photo viewer takes too;
// not those of the main window alone (its geometry, title) nor the session's.
bool viewerTakes(const QString& qtOption)
{
    static const QStringList passedOn{
        u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s, u"display"_s,
        u"style"_s,    u"stylesheet"_s,         u"reverse"_s};
    return passedOn.contains(qtOption);
}

// An option as the user typed it ("-x", "--frobnicate"), for the error line; the
// parser only keeps its name.
QString asTyped(const QStringList& arguments, const QString& name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--"_s)
            break;
        QString bare = argument.section(u'=', 0, 0);
        QString typed = bare;
        while (bare.startsWith(u'-'))
            bare.remove(0, 1);
        if (bare == name)
            return typed;
    }
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

} // namespace

QString CommandLine::versionText()
{
    return QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
}

bool CommandLine::parse(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform xcb): read "-abc" as one
    // option, never as -a -b -c.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(u"Verdalis 植物图鉴：按中文名或科名查找中国植物，查看植物照片。"_s);
    // Each line of a description within 80 columns: a Chinese character takes two.
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"显示选项说明后退出。"_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"显示版本号后退出。"_s);
    const QCommandLineOption check(u"check-catalogue"_s,
                                   u"启动时把植物目录文件完整读一遍，\n报告发现的损坏。"_s);
    const QCommandLineOption catalogue(
        u"catalogue"_s, u"使用已有的植物目录文件 <file>，\n不用数据目录中的 db.dat。"_s, u"file"_s);
    // The photo pages' process (ViewerProgram), which the program starts itself.
    QCommandLineOption viewer(u"photo-viewer"_s);
    viewer.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, check, catalogue, viewer});
    const QList<QCommandLineOption> qt = qtOptions();
    parser.addOptions(qt);

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return fail(error, parser.errorText() + helpHint);
        QStringList typed;
        for (const QString& name : unknown)
            typed.append(asTyped(arguments, name));
        return fail(error, u"未知的选项 %1。"_s.arg(typed.join(u"、"_s)) + helpHint);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(error, u"无法识别的参数 %1（Verdalis 不接受选项以外的参数）。"_s.arg(
                               parser.positionalArguments().join(u' ')) +
                               helpHint);
    }

    m_help = parser.isSet(help);
    m_options.photoViewer = parser.isSet(viewer);
    for (const QCommandLineOption& option : qt) {
        const QString name = option.names().constFirst();
        if (parser.isSet(option) && viewerTakes(name)) {
            m_options.qtArguments.append(u'-' + name);
            if (!option.valueName().isEmpty())
                m_options.qtArguments.append(parser.value(option));
        }
    }
    m_version = parser.isSet(version);
    m_helpText = parser.helpText();
    if (parser.isSet(check))
        m_options.check = Database::Check::Full;
    if (parser.isSet(catalogue)) {
        const QString path = parser.value(catalogue);
        if (path.isEmpty())
            return fail(error, u"选项 --catalogue 后面要写植物目录文件的路径。"_s + helpHint);
        m_options.catalogue = QFileInfo(path).absoluteFilePath();
    }
    return true;
}

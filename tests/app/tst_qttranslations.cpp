// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Qt's own texts in the language the program installs for them: the buttons of the
// error window a start that fails shows, and a text box's context menu.
#include "app/QtTranslations.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QString okButtonText()
{
    QMessageBox box(QMessageBox::Critical, u"Verdalis"_s, u"无法使用植物目录文件"_s);
    return box.addButton(QMessageBox::Ok)->text();
}

// The context menu's entries without their shortcuts ("全选\tCtrl+A" is "全选").
QStringList contextMenuTexts()
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

} // namespace

class TestQtTranslations final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void language_data();
    void language();
};

void TestQtTranslations::language_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("selectAll");

    // Where the user's language says nothing or only English, the program's own.
    QTest::newRow("C locale") << QLocale::c() << u"zh_CN"_s << u"确定"_s << u"全选"_s;
    QTest::newRow("English") << QLocale(u"en_US"_s) << u"zh_CN"_s << u"确定"_s << u"全选"_s;
    QTest::newRow("British English") << QLocale(u"en_GB"_s) << u"zh_CN"_s << u"确定"_s << u"全选"_s;
    QTest::newRow("Simplified Chinese") << QLocale(u"zh_CN"_s) << u"zh_CN"_s << u"确定"_s << u"全选"_s;
    // Otherwise the user's own, where Qt speaks it.
    QTest::newRow("Traditional Chinese") << QLocale(u"zh_TW"_s) << u"zh_TW"_s << u"確定"_s << u"全部選擇"_s;
    QTest::newRow("German") << QLocale(u"de_DE"_s) << u"de"_s << u"OK"_s << u"Alles auswählen"_s;
    QTest::newRow("Welsh, which Qt does not speak")
        << QLocale(u"cy_GB"_s) << u"zh_CN"_s << u"确定"_s << u"全选"_s;
}

void TestQtTranslations::language()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, language);
    QFETCH(QString, ok);
    QFETCH(QString, selectAll);

    {
        const QtTranslations translations(locale);
        QCOMPARE(translations.language(), language);
        QCOMPARE(okButtonText(), ok);
        QVERIFY2(contextMenuTexts().contains(selectAll), qPrintable(contextMenuTexts().join(u", "_s)));
    }
    // Gone with the object: Qt's own English again.
    QCOMPARE(okButtonText(), u"OK"_s);
    QVERIFY(contextMenuTexts().contains(u"Select All"_s));
}

QTEST_MAIN(TestQtTranslations)

#include "tst_qttranslations.moc"

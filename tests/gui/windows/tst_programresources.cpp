// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/settings/Settings.h"
#include "gui/support/ProgramResources.h"
#include "support/SettingsFile.h"

#include <QBuffer>
#include <QCursor>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Checks the program's built-in resources: the icon, the hand cursor, the two pictures and the
// HTML fragments that surround the sponsorship picture.
class TestProgramResources final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void icon();
    void handCursor();
    void chatButtonPicture();
    void sponsorshipPicture();
    void pageStrings_data();
    void pageStrings();

private:
    // Stays alive for the whole run, so the configuration directory it supplies lasts as long as
    // every test that writes settings.
    QTemporaryDir m_home;
};

void TestProgramResources::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Points the per-user configuration home at the temporary directory before any setting is
    // written, and fixes the organisation and application names, so pageStrings writes its value
    // under the temporary directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
}

void TestProgramResources::icon()
{
    const QIcon icon = ProgramResources::programIcon();
    QList<QSize> sizes = icon.availableSizes();
    // availableSizes promises no order, so the sizes are sorted by width before they are compared
    // with the expected list.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)}));
    // Drawn on a clear ground: the corners show through, the middle is leaf.
    for (const QSize& size : std::as_const(sizes)) {
        // Each requested size is one the icon holds, so the pixmap comes back at exactly that
        // size.
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        QCOMPARE(qAlpha(image.pixel(size.width() - 1, size.height() - 1)), 0);
        const QColor middle = image.pixelColor(size.width() / 2, size.height() / 2);
        QCOMPARE(middle.alpha(), 255);
        // Green must beat both red and blue; on failure, the colour's name goes into the message.
        QVERIFY2(middle.green() > middle.red() && middle.green() > middle.blue(), qPrintable(middle.name()));
    }
}

void TestProgramResources::handCursor()
{
    const QCursor cursor = ProgramResources::handCursor();
    // A bitmap cursor is built from the program's own picture rather than a system shape.
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(13, 4));
    const QImage image = cursor.pixmap().toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // The hot spot is on the finger tip: the tip is there, nothing above it.
    QCOMPARE(qAlpha(image.pixel(13, 4)), 255);
    // Three pixels above the hot spot are fully clear, and so is the corner.
    QCOMPARE(qAlpha(image.pixel(13, 1)), 0);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestProgramResources::chatButtonPicture()
{
    // The resource is read directly to check its stored format and size, and then the accessor's
    // result must have the same size.
    QImageReader reader(u":/PICTURE/chat"_s);
    QCOMPARE(reader.format(), "gif"_ba);
    QCOMPARE(reader.size(), QSize(67, 23));
    QCOMPARE(ProgramResources::chatButtonPicture().size(), QSize(67, 23));
}

void TestProgramResources::sponsorshipPicture()
{
    QByteArray bytes = ProgramResources::sponsorshipPicture();
    QVERIFY(bytes.startsWith("GIF89a"));
    // The buffer reads from bytes without copying them, so bytes must outlive the reader.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), "gif"_ba);
    QCOMPARE(reader.size(), QSize(212, 190));
    QCOMPARE(reader.loopCount(), -1); // forever
    // On failure, the frame count goes into the message.
    QVERIFY2(reader.imageCount() >= 12, QByteArray::number(reader.imageCount()).constData());
    // It moves: the frames are not all alike.
    const QImage first = reader.read();
    QImage last;
    // Every remaining frame is read, and only the last is kept for the comparison.
    while (reader.canRead())
        last = reader.read();
    QCOMPARE(first.size(), QSize(212, 190));
    QCOMPARE(last.size(), QSize(212, 190));
    QVERIFY(first != last);
}

void TestProgramResources::pageStrings_data()
{
    // The first column is the raw setting, and the second is what must appear between the quotes
    // of the href attribute.
    QTest::addColumn<QString>("secureHomePage");
    QTest::addColumn<QString>("inHref");

    // An empty value stands for no setting, and the built-in address is expected.
    QTest::newRow("default") << QString() << u"https://www.alipay.com/"_s;
    QTest::newRow("quote, ampersand and angle brackets")
        << u"https://pay.example.com/?a=1&b=\"2\"<x>"_s
        << u"https://pay.example.com/?a=1&amp;b=&quot;2&quot;&lt;x&gt;"_s;
    // The settings file holds the text as written, whatever INI reading makes of it.
    QTest::newRow("comma") << u"https://h/a,b/"_s << u"https://h/a,b/"_s;
    QTest::newRow("comma with blanks") << u"https://h/?q=a , b,  c"_s << u"https://h/?q=a , b,  c"_s;
    // Quotes around the whole value are kept as part of the text and then escaped like any other
    // quote.
    QTest::newRow("quoted whole") << u"\"https://h/a,b/\""_s << u"&quot;https://h/a,b/&quot;"_s;
    QTest::newRow("semicolon") << u"https://h/a;b=1"_s << u"https://h/a;b=1"_s;
    // Backslashes and a backslash followed by n come through unchanged, with no escape read into
    // them.
    QTest::newRow("backslashes") << u"https://h/a\\b\\\\c\\n"_s << u"https://h/a\\b\\\\c\\n"_s;
}

void TestProgramResources::pageStrings()
{
    QFETCH(QString, secureHomePage);
    QFETCH(QString, inHref);

    // Each row writes its value and then reads it back through Settings, so string101 sees exactly
    // what the row stored.
    SettingsFile::setValue(u"sponsorship/payment_secure_home_page"_s,
                           secureHomePage.isEmpty() ? QString() : secureHomePage);

    // string101 runs up to the opening quote of the img src. With the picture's address and then
    // string102 appended, it forms the whole sponsorship page.
    QCOMPARE(ProgramResources::string101(Settings().paymentSecureHomePage()),
             u"<HTML><HEAD></HEAD><BODY><style>body{overflow:auto}</style><table width=\"231\" border=\"0\" "
             u"align=\"center\"><tr><td height=\"97\" align=\"center\"><div align=\"center\"><a href=\""_s +
                 inHref + u"\" target=\"_blank\"><img src=\""_s);
    // string102 takes no argument and closes the tag at 212 by 190, the size of the sponsorship
    // picture.
    QCOMPARE(ProgramResources::string102(),
             u"\" width=\"212\" height=\"190\"></a></div></td></tr></table></BODY></HTML>"_s);
}

QTEST_MAIN(TestProgramResources)
#include "tst_programresources.moc"

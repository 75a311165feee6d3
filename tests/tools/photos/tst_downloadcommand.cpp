// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// `verdalis-photos download` as its users run it, the real program as a process: a
// photo that fails is passed over and the others are kept, and a full disk stops the
// run with its reason.
#include "InaturalistServer.h"
#include "PhotoToolProcess.h"
#include "core/catalogue/Database.h"
#include "support/BuiltCatalogue.h"
#include "support/StoredPhotos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using PhotoToolProcess::plant;
using PhotoToolProcess::Run;

// A PNG of `size` bytes: its signature, then filler.
QByteArray pngOfSize(qsizetype size)
{
    return InaturalistServer::png() + QByteArray(size - InaturalistServer::png().size(), '\0');
}

} // namespace

class TestDownloadCommand final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_catalogue;
    InaturalistServer m_server;

    Run run(const QStringList& arguments)
    {
        return PhotoToolProcess::run(m_home, arguments + QStringList{u"--catalogue"_s, m_catalogue});
    }

    // A catalogue in a folder of its own whose plants have the web photos `addresses`,
    // in their order.
    void build(const QStringList& addresses)
    {
        const QString folder = m_home.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(folder));
        m_catalogue = folder + u"/db.dat"_s;
        QString error;
        QVERIFY2(BuiltCatalogue::build(m_catalogue,
                                       {plant(u"1"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                                        plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s)},
                                       {}, &error),
                 qPrintable(error));
        QList<std::pair<QString, QString>> photos;
        for (qsizetype i = 0; i < addresses.size(); ++i)
            photos.append({i % 2 == 0 ? u"月季花"_s : u"银杏"_s, addresses.at(i)});
        QVERIFY(StoredPhotos::store(m_catalogue, photos));
    }

    QString photosFolder() const { return QFileInfo(m_catalogue).absolutePath() + u"/photos"_s; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.listen()); }

    // Every kind of failure is counted and passed over; a server that cannot be reached
    // is asked once and its other photos are skipped; what was saved is kept, and the
    // next run asks only for what is still missing.
    void goesOnPastFailures()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString gone = u"http://127.0.0.1:%1/"_s.arg(closed.serverPort());
        closed.close();
        m_server.image("/dl/a.png");
        m_server.image("/dl/b.png");
        m_server.image("/dl/page.png", "<!DOCTYPE html><p>removed</p>", "image/png");
        build({gone + u"1.png"_s, m_server.address(u"/dl/a.png"_s), m_server.address(u"/dl/missing.png"_s),
               gone + u"2.png"_s, m_server.address(u"/dl/page.png"_s), m_server.address(u"/dl/b.png"_s)});

        Run done = run({u"download"_s});
        QVERIFY2(done.exitCode != 0, qPrintable(done.out + done.err));
        QVERIFY2(done.out.contains(u"保存了 2 张照片"_s) && done.out.contains(u"3 张没能保存，1 张跳过"_s),
                 qPrintable(done.out + done.err));
        for (const QString& reason : {u"返回错误 404"_s, u"返回的不是图片"_s, u"无法连接 127.0.0.1"_s})
            QVERIFY2(done.out.contains(reason), qPrintable(done.out));
        QCOMPARE(QDir(photosFolder()).entryList(QDir::Files).size(), 2);

        m_server.image("/dl/missing.png");
        done = run({u"download"_s});
        QVERIFY2(done.out.contains(u"保存了 1 张照片"_s) && done.out.contains(u"2 张没能保存，1 张跳过"_s),
                 qPrintable(done.out + done.err));
        QCOMPARE(QDir(photosFolder()).entryList(QDir::Files).size(), 3);
    }

    // A full disk stops the run at once with the reason; what was saved before stays.
    // Needs a small file system of its own: skipped where mounting one is not allowed.
    void fullDiskStops()
    {
        for (int i = 1; i <= 4; ++i)
            m_server.image("/full/" + QByteArray::number(i) + ".png", pngOfSize(40 * 1024));
        build({m_server.address(u"/full/1.png"_s), m_server.address(u"/full/2.png"_s),
               m_server.address(u"/full/3.png"_s), m_server.address(u"/full/4.png"_s)});
        QVERIFY(QDir().mkpath(photosFolder()));
        QProcess mount;
        mount.start(u"mount"_s,
                    {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"verdalis-test"_s, photosFolder()});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            QSKIP("no small file system can be mounted here");
        const auto unmount = qScopeGuard([this] { QProcess::execute(u"umount"_s, {photosFolder()}); });

        const Run done = run({u"download"_s});
        QVERIFY2(done.exitCode != 0, qPrintable(done.out + done.err));
        QVERIFY2(done.err.contains(u"磁盘空间不足"_s), qPrintable(done.err));
        QVERIFY2(done.out.contains(u"保存了 1 张照片"_s) && done.out.contains(u"0 张没能保存，3 张跳过"_s),
                 qPrintable(done.out + done.err));
        // The saved photo, and nothing half-written beside it.
        QCOMPARE(QDir(photosFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDownloadCommand)
#include "tst_downloadcommand.moc"

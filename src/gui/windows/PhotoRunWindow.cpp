// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoRunWindow.h"

#include "core/catalogue/Database.h"
#include "core/photos/PhotoStore.h"
#include "core/settings/Settings.h"
#include "gui/support/Accessibility.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/support/ProgramContext.h"
#include "photos/fetch/PhotoDownloadRun.h"
#include "photos/fetch/PhotoFetchRun.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// What the window shows before a run: what it would do.
struct RunPlan
{
    // Stays false when the catalogue cannot be opened or read; error then holds the reason shown
    // in place of a plan.
    bool ok = false;
    QString error;
    qsizetype listed = 0;
    // Fetch: the plants to ask about (of either service; of iNaturalist; of Commons, at
    // most, for it is asked only what iNaturalist leaves), those asked of both before,
    // those without a Latin name.
    qsizetype toAsk = 0;
    qsizetype toAskInaturalist = 0;
    qsizetype toAskCommons = 0;
    qsizetype askedBefore = 0;
    qsizetype withoutLatin = 0;
    // Download: the photos without a copy, and their size guessed.
    qsizetype photos = 0;
    qint64 estimatedBytes = 0;
};

namespace {

// The sources' polite pace: each service is asked at most once a second, iNaturalist
// about twice for each plant (its name, then its photos: the details of 30 plants come
// in one request), Commons once; photos are downloaded at most five a second.
constexpr double secondsPerInaturalistPlant = 2.0;
// Worked: 100 plants to ask of iNaturalist and 100 of Commons give 100 × 2 + 100 × 1 = 300
// seconds, shown as about 5 minutes.
constexpr double secondsPerCommonsPlant = 1.0;
constexpr double secondsPerPhoto = 0.2;
// Passed to the fetch as its limit and quoted in the plan text, so the two agree.
constexpr int photosPerPlant = 3;
constexpr int progressIntervalMs = 100;

} // namespace

namespace PhotoRun {

// The run's side: its connection to the catalogue and the run itself, on the window's
// run thread. What it has to say goes to the window by queued calls.
class Host final : public QObject
{
public:
    struct Options
    {
        PhotoRunWindow::Kind kind = PhotoRunWindow::Kind::Fetch;
        QString catalogue;
        QStringList plants;
        QString photoBase;
    };

    // Where a fetch asks, read from the settings as it starts.
    struct Services
    {
        QUrl api;
        QUrl commonsApi;
        Requester requester;
    };

    // Made on the window's thread and moved to m_thread right after; m_window is touched only
    // through queued calls, so the window's methods run on its own thread.
    Host(PhotoRunWindow* window, Options options) : m_window(window), m_options(std::move(options)) {}

    void plan()
    {
        RunPlan plan;
        plan.listed = m_options.plants.size();
        // The && chain plans only once the catalogue has opened; either planner writes its reason
        // into plan.error when it fails.
        plan.ok = open(&plan.error) &&
                  (m_options.kind == PhotoRunWindow::Kind::Fetch ? planFetch(&plan, &plan.error)
                                                                 : planDownload(&plan, &plan.error));
        // The plan is captured by value: the queued call runs later, after this frame is gone.
        tell([window = m_window, plan] { window->onPlanned(plan); });
    }

    void start(const Services& services)
    {
        // Kept for downloadOptions(), which copies the requester into the download run.
        m_services = services;
        QString error;
        if (!open(&error)) {
            // A catalogue that cannot be opened ends the run at once, through the same onEnded()
            // path as a finished run, so the window leaves its running state.
            ended(u"照片没有取得：%1"_s.arg(error));
            return;
        }
        if (m_options.kind == PhotoRunWindow::Kind::Fetch)
            startFetch();
        else
            startDownload();
    }

    void cancel()
    {
        // A host makes at most one of the two, of its fixed kind, and neither before start(); with
        // none made this does nothing.
        if (m_fetch)
            m_fetch->cancel();
        if (m_download)
            m_download->cancel();
    }

private:
    template <typename Call>
    void tell(Call call)
    {
        // Queued to m_window, so the call runs in the event loop of the window's thread, never on
        // the run thread.
        QMetaObject::invokeMethod(m_window, std::move(call), Qt::QueuedConnection);
    }
    void ended(const QString& summary)
    {
        tell([window = m_window, summary] { window->onEnded(summary); });
    }

    bool open(QString* error)
    {
        // The connection is opened once and kept for later plans and runs of this host.
        if (m_db.isOpen())
            return true;
        return m_db.open(m_options.catalogue, Database::OpenMode::ReadWrite, error);
    }

    bool planFetch(RunPlan* plan, QString* error)
    {
        PhotoStore store(m_db);
        QList<PlantRef> plants;
        QSet<QString> tried;
        QSet<QString> triedOnCommons;
        // The chain stops at the first failing call, which leaves its reason in error.
        if (!store.open(PhotoStore::Use::Read, error) || !store.plantsWithLatinNames(false, &plants, error) ||
            !store.triedNames(PhotoFetchRun::sourceName(PhotoSource::Inaturalist), &tried, error) ||
            !store.triedNames(PhotoFetchRun::sourceName(PhotoSource::Commons), &triedOnCommons, error))
            return false;
        const QSet<QString> listed(m_options.plants.cbegin(), m_options.plants.cend());
        QSet<QString> withLatin;
        for (const PlantRef& plant : std::as_const(plants)) {
            // withLatin skips a name met a second time among the plants with Latin names, so each
            // listed name counts once.
            if (!listed.contains(plant.name) || withLatin.contains(plant.name))
                continue;
            withLatin.insert(plant.name);
            // The tried sets hold Latin names, so the lookup uses latinName, not the listed name.
            const bool inaturalist = !tried.contains(plant.latinName);
            const bool commons = !triedOnCommons.contains(plant.latinName);
            plan->toAskInaturalist += inaturalist ? 1 : 0;
            plan->toAskCommons += commons ? 1 : 0;
            // The conditional picks which counter to raise. Worked: a plant tried on iNaturalist
            // but not on Commons adds 1 to toAskCommons and to toAsk; one tried on both adds 1 to
            // askedBefore only.
            ++(inaturalist || commons ? plan->toAsk : plan->askedBefore);
        }
        // Worked: 10 distinct listed names of which 7 have a Latin name give 3 without one.
        plan->withoutLatin = listed.size() - withLatin.size();
        return true;
    }

    bool planDownload(RunPlan* plan, QString* error)
    {
        DownloadPlan download;
        if (!PhotoDownloadRun::plan(m_db, downloadOptions(), &download, error))
            return false;
        plan->photos = download.photos;
        plan->estimatedBytes = download.estimatedBytes;
        return true;
    }

    DownloadOptions downloadOptions() const
    {
        DownloadOptions options;
        options.requester = m_services.requester;
        options.plants = m_options.plants;
        options.photoBase = m_options.photoBase;
        return options;
    }

    void startFetch()
    {
        FetchOptions options;
        // Both services in one run, with the two API addresses and the requester passed to
        // start().
        options.source = PhotoSource::All;
        options.api = m_services.api;
        options.commonsApi = m_services.commonsApi;
        options.requester = m_services.requester;
        options.photosPerPlant = photosPerPlant;
        options.plants = m_options.plants;
        // A later run replaces the earlier PhotoFetchRun, destroying it; the new run shares the
        // host's connection.
        m_fetch = std::make_unique<PhotoFetchRun>(m_db, options);
        connect(m_fetch.get(), &PhotoFetchRun::started, this, [this](qsizetype plants) {
            // serviceAsked() is read on the run thread as started fires, and only its value
            // crosses to the window.
            tell([window = m_window, plants, service = m_fetch->serviceAsked()] {
                window->onStarted(plants, service);
            });
        });
        // For a fetch the third figure is the count of new photos; the window keeps it as its
        // amount.
        connect(m_fetch.get(), &PhotoFetchRun::progress, this,
                [this](qsizetype done, qsizetype total, int newPhotos) {
                    tell([window = m_window, done, total, newPhotos] {
                        window->onProgress(done, total, newPhotos);
                    });
                });
        // The summary text is built here on the run thread, so only a string is handed to the
        // window.
        connect(m_fetch.get(), &PhotoFetchRun::finished, this,
                [this](const FetchSummary& summary) { ended(PhotoRunWindow::fetchSummaryText(summary)); });
        connect(m_fetch.get(), &PhotoFetchRun::failed, this,
                [this](const QString& reason) { ended(reason); });
        m_fetch->start();
    }

    void startDownload()
    {
        m_download = std::make_unique<PhotoDownloadRun>(m_db, downloadOptions());
        connect(m_download.get(), &PhotoDownloadRun::started, this, [this](qsizetype photos) {
            tell([window = m_window, photos] { window->onStarted(photos, QString()); });
        });
        connect(m_download.get(), &PhotoDownloadRun::progress, this,
                [this](qsizetype done, qsizetype total, qint64 bytes) {
                    // For a download the amount is bytes, which the window shows through
                    // PhotoDownloadRun::megabytes().
                    tell([window = m_window, done, total, bytes] { window->onProgress(done, total, bytes); });
                });
        connect(m_download.get(), &PhotoDownloadRun::finished, this, [this](const DownloadSummary& summary) {
            ended(PhotoRunWindow::downloadSummaryText(summary));
        });
        connect(m_download.get(), &PhotoDownloadRun::failed, this,
                [this](const QString& reason) { ended(reason); });
        m_download->start();
    }

    PhotoRunWindow* m_window;
    Options m_options;
    Services m_services;
    // Owned by the host and opened, used and closed on the run thread only.
    Database m_db;
    // Each ends before the connection does.
    std::unique_ptr<PhotoFetchRun> m_fetch;
    std::unique_ptr<PhotoDownloadRun> m_download;
};

} // namespace PhotoRun

PhotoRunWindow::PhotoRunWindow(Kind kind, const ProgramContext& context, const QStringList& plants,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_kind(kind), m_context(context), m_plants(plants)
{
    setObjectName(u"PhotoRunWindow"_s);
    setWindowTitle((kind == Kind::Fetch ? fetchEntryText() : downloadEntryText()).remove(u'…'));
    Accessibility::markWindow(this);

    auto* layout = new QVBoxLayout(this);
    const auto label = [this, layout](const QString& name) {
        auto* text = new QLabel(this);
        text->setObjectName(name);
        text->setWordWrap(true);
        // Plain text, so catalogue errors and summaries are shown as written, never read as
        // markup.
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        return text;
    };
    m_planLabel = label(u"PlanLabel"_s);
    m_planLabel->setText(planningText());
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(u"RunProgress"_s);
    // There from the start, empty: showing it at the start would lay the window out
    // anew just as the run begins.
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    // The progress a few times a second, however fast the run goes: each new text lays
    // its label out again.
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(progressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &PhotoRunWindow::showProgress);
    m_progressLabel = label(u"ProgressLabel"_s);
    m_summaryLabel = label(u"SummaryLabel"_s);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [this, buttons](const QString& name, const QString& text) {
        auto* pushButton = new QPushButton(text, this);
        pushButton->setObjectName(name);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    buttons->addStretch();
    m_startButton = button(u"StartButton"_s, u"开始"_s);
    m_cancelButton = button(u"CancelButton"_s, u"取消"_s);
    m_closeButton = button(u"CloseButton"_s, u"关闭"_s);
    m_startButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    Accessibility::describe(m_startButton, u"开始"_s);
    Accessibility::describe(m_cancelButton, u"取消"_s, u"停止；已完成的部分保留，下次从这里继续"_s);
    Accessibility::describe(m_closeButton, u"关闭"_s);
    connect(m_startButton, &QPushButton::clicked, this, &PhotoRunWindow::start);
    connect(m_cancelButton, &QPushButton::clicked, this, &PhotoRunWindow::cancel);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    resize(460, 240);

    PhotoRun::Host::Options options;
    options.kind = kind;
    options.catalogue = context.catalogue().isOpen() ? context.catalogue().path() : QString();
    options.plants = plants;
    options.photoBase = context.settings().photoBase();
    m_host = new PhotoRun::Host(this, std::move(options));
    // The host has no parent, so it can move; deleteLater on QThread::finished destroys it, and
    // its Database, on the run thread as that thread stops.
    m_host->moveToThread(&m_thread);
    m_thread.setObjectName(u"photo run"_s);
    connect(&m_thread, &QThread::finished, m_host, &QObject::deleteLater);
    m_thread.start();
}

PhotoRunWindow::~PhotoRunWindow()
{
    // The run stops after what it is doing; nothing of it reaches this window after.
    if (m_running)
        QMetaObject::invokeMethod(
            m_host, [host = m_host] { host->cancel(); }, Qt::QueuedConnection);
    // quit() is queued behind any cancel above, so the host handles the cancel first; wait() then
    // blocks this thread until the run thread has stopped.
    m_thread.quit();
    m_thread.wait();
}

QString PhotoRunWindow::fetchEntryText()
{
    return u"为列出的植物查找照片…"_s;
}

QString PhotoRunWindow::downloadEntryText()
{
    return u"下载列出植物的照片以便离线查看…"_s;
}

QString PhotoRunWindow::planningText()
{
    return u"正在计算要做的事…"_s;
}

QString PhotoRunWindow::durationText(qint64 seconds)
{
    if (seconds < 60)
        return u"不到 1 分钟"_s;
    // Rounded to the nearest minute: 89 s gives (89 + 30) / 60 = 1, 90 s gives 2; 3630 s gives 61
    // minutes, shown as about 1 hour 1 minute, and 3600 s as about 1 hour.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return u"约 %1 分钟"_s.arg(minutes);
    return minutes % 60 == 0 ? u"约 %1 小时"_s.arg(minutes / 60)
                             : u"约 %1 小时 %2 分钟"_s.arg(minutes / 60).arg(minutes % 60);
}

PhotoRunWindow::OnlineConsent PhotoRunWindow::onlineConsent(const Settings& settings)
{
    // The answer the photo pages' consent dialog keeps.
    switch (settings.onlineLookups()) {
    case Settings::OnlineLookups::Allowed:
        return OnlineConsent::Allowed;
    case Settings::OnlineLookups::Refused:
        return OnlineConsent::Refused;
    case Settings::OnlineLookups::Unasked:
        break;
    }
    // Unasked and any value outside the three cases end here.
    return OnlineConsent::Unasked;
}

QString PhotoRunWindow::fetchSummaryText(const FetchSummary& summary)
{
    // The stop's reason and what it means, as two sentences.
    const auto stopText = [](const QString& reason, const QString& meaning) -> QString {
        // A reason already ending in a Chinese or ASCII sentence mark is joined as is; otherwise a
        // 。 goes between; an empty reason leaves the meaning alone.
        if (reason.isEmpty() || u"。！？.!?"_s.contains(reason.back()))
            return reason + meaning;
        return reason + u'。' + meaning;
    };
    QStringList lines;
    switch (summary.stop) {
    case FetchSummary::Stop::None:
        break;
    case FetchSummary::Stop::Unreachable:
        lines << stopText(summary.stopError,
                          u"没有网络时无法取得照片；已取得的照片已保存，下次会从这里继续。"_s);
        break;
    case FetchSummary::Stop::ServiceFailing:
        lines << stopText(summary.stopError, u"服务接连出错，已停止；下次会从这里继续。"_s);
        break;
    case FetchSummary::Stop::Cancelled:
        lines << u"已取消；已取得的照片已保存，下次会从这里继续。"_s;
        break;
    case FetchSummary::Stop::DailyLimit:
        lines << u"今天向 iNaturalist 的请求已近每日上限（10,000 次），已停止；明天再运行会从这里继续。"_s;
        break;
    }
    // A run that stopped before any plant was answered has said all there is to say.
    if (summary.stop != FetchSummary::Stop::None && summary.asked == summary.failures)
        return lines.join(u'\n');
    // One line per source, in the order of summary.sources; the first always gets its line, even
    // with all its counts at zero.
    for (const SourceCounts& counts : summary.sources) {
        // Commons asked about nothing: iNaturalist left it nothing to fill.
        if (counts.asked == 0 && counts.failures == 0 && &counts != &summary.sources.constFirst())
            continue;
        lines << u"%1：查找了 %2 种植物（没有其中 %3 种，%4 种出错，下次再试）。"_s.arg(counts.source)
                     .arg(counts.asked)
                     .arg(counts.notFound)
                     .arg(counts.failures);
    }
    lines << u"加入了 %1 张照片，%2 种植物第一次有了照片；%3 张早已在目录中。"_s.arg(summary.stored.added)
                 .arg(summary.stored.plantsGained)
                 .arg(summary.stored.alreadyStored);
    // Written only when some photos were left out for their licence.
    if (summary.leftOutForLicence > 0)
        lines << u"%1 张照片的许可协议不允许自由使用，没有取。"_s.arg(summary.leftOutForLicence);
    if (summary.allAskedBefore)
        lines << u"列出的植物都已查找过。"_s;
    return lines.join(u'\n');
}

QString PhotoRunWindow::downloadSummaryText(const DownloadSummary& summary)
{
    QStringList lines;
    if (summary.diskFull)
        lines << summary.diskFullError + u"。已停止；腾出空间后再次下载会接着保存其余的照片。"_s;
    if (summary.cancelled)
        lines << u"已取消；其余 %1 张照片下次接着保存。"_s.arg(summary.left());
    lines << PhotoDownloadRun::summaryLines(summary);
    return lines.join(u'\n');
}

void PhotoRunWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again while its cancelled run winds down: it stays.
    m_closing = false;
    // The plan is asked for on the first show only; later plans come from onEnded().
    if (m_planAsked)
        return;
    m_planAsked = true;
    askPlan();
}

void PhotoRunWindow::askPlan()
{
    // m_planning keeps start() from running until the answer arrives, with the button off as well.
    m_planning = true;
    m_startButton->setEnabled(false);
    m_planLabel->setText(planningText());
    QMetaObject::invokeMethod(
        m_host, [host = m_host] { host->plan(); }, Qt::QueuedConnection);
}

void PhotoRunWindow::onPlanned(const RunPlan& plan)
{
    m_planning = false;
    if (!plan.ok) {
        m_planLabel->setText(u"无法读取目录：%1"_s.arg(plan.error));
        return;
    }
    QString text;
    bool anything = false;
    if (m_kind == Kind::Fetch) {
        text = u"为列出的 %1 种植物查找开放许可的照片（每种最多 %2 张）：先在 iNaturalist 上查找，"
               u"不足的再到 Wikimedia Commons 补足。"_s.arg(plan.listed)
                   .arg(photosPerPlant);
        if (plan.askedBefore > 0 || plan.withoutLatin > 0)
            text += u"其中 %1 种在两处都查找过，%2 种没有学名，都不再查找。"_s.arg(plan.askedBefore)
                        .arg(plan.withoutLatin);
        anything = plan.toAsk > 0;
        if (anything) {
            // Worked: 40 plants for iNaturalist and 40 for Commons give 40 × 2 + 40 × 1 = 120
            // seconds, about 2 minutes.
            const double seconds = double(plan.toAskInaturalist) * secondsPerInaturalistPlant +
                                   double(plan.toAskCommons) * secondsPerCommonsPlant;
            text += u"\n要查找 %1 种植物（iNaturalist %2 种，Wikimedia Commons 最多 %3 种）。"
                    u"按两处要求的速度（每处每秒最多一次请求），%4。"_s.arg(plan.toAsk)
                        .arg(plan.toAskInaturalist)
                        .arg(plan.toAskCommons)
                        .arg(durationText(std::llround(seconds)));
            // Consent decides only whether a run may start here: Refused turns start off though
            // there are plants to ask; Unasked leaves it on, with a line saying what will be sent.
            switch (onlineConsent(m_context.settings())) {
            case OnlineConsent::Allowed:
                break;
            case OnlineConsent::Unasked:
                text += u"\n开始后，程序会联网向 iNaturalist 和 Wikimedia Commons 发送这些植物的学名。"_s;
                break;
            case OnlineConsent::Refused:
                text += u"\n你已拒绝联网查询，所以不能查找照片。"_s;
                anything = false;
                break;
            }
        } else {
            text += u"\n没有要查找的植物。"_s;
        }
    } else {
        anything = plan.photos > 0;
        if (anything) {
            text = u"为列出的 %1 种植物保存 %2 张照片的副本，供没有网络时查看：约 %3（估计）。"
                   u"按每秒最多 5 张的速度，%4。"_s.arg(plan.listed)
                       .arg(plan.photos)
                       .arg(PhotoDownloadRun::megabytes(plan.estimatedBytes))
                       .arg(durationText(std::llround(double(plan.photos) * secondsPerPhoto)));
        } else {
            text = u"列出的 %1 种植物的照片都已保存在本机（或只有本机的照片），没有要下载的。"_s.arg(
                plan.listed);
        }
    }
    m_planLabel->setText(text);
    m_startButton->setEnabled(anything);
    if (anything)
        m_startButton->setFocus();
}

void PhotoRunWindow::start()
{
    // Guards a second click, or one made while a new plan is being worked out after a run.
    if (m_running || m_planning)
        return;
    m_running = true;
    m_cancelling = false;
    m_newPhotos = 0;
    m_startButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_summaryLabel->clear();
    m_progressLabel->setText(u"正在开始…"_s);
    m_progressBar->setTextVisible(false);
    // A range of 0 to 0 makes a busy bar until onStarted() gives the real total.
    m_progressBar->setRange(0, 0);
    m_done = 0;
    m_total = 0;
    m_amount = 0;
    // The settings as they are now: an edit applies to the next run.
    const Settings& settings = m_context.settings();
    // Copied by value into the queued call, so the run thread never reads the settings itself.
    const PhotoRun::Host::Services services{
        QUrl(settings.inaturalistApi()), QUrl(settings.commonsApi()),
        OnlinePhotoSearch::requester(settings, QCoreApplication::applicationVersion())};
    QMetaObject::invokeMethod(
        m_host, [host = m_host, services] { host->start(services); }, Qt::QueuedConnection);
}

void PhotoRunWindow::cancel()
{
    // Nothing to cancel when idle, and a second click while cancelling does nothing.
    if (!m_running || m_cancelling)
        return;
    m_cancelling = true;
    m_cancelButton->setEnabled(false);
    // This text stays: showProgress() leaves the label alone while m_cancelling is set.
    m_progressLabel->setText(u"正在取消…"_s);
    QMetaObject::invokeMethod(
        m_host, [host = m_host] { host->cancel(); }, Qt::QueuedConnection);
}

void PhotoRunWindow::onStarted(qsizetype total, const QString& service)
{
    // The clock starts when the run reports its total, so the rate leaves out the time spent
    // starting.
    m_clock.start();
    m_service = service;
    m_done = 0;
    m_total = total;
    // At least 1, so a total of 0 gives no busy bar; at most INT_MAX, the bar's int limit.
    m_progressBar->setRange(0, int(std::min<qsizetype>(std::max<qsizetype>(total, 1), INT_MAX)));
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(true);
}

void PhotoRunWindow::onProgress(qsizetype done, qsizetype total, qint64 amount)
{
    m_done = done;
    m_total = total;
    m_amount = amount;
    // For a fetch, amount is the new-photo count, and photosStored() is emitted only when it
    // grows; for a download it is bytes and nothing is emitted.
    if (m_kind == Kind::Fetch && amount > m_newPhotos) {
        m_newPhotos = int(amount);
        Q_EMIT photosStored();
    }
    // Progress arriving while the timer runs is only stored; the pending showProgress() reads it.
    if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

void PhotoRunWindow::showProgress()
{
    if (!m_running)
        return;
    const qsizetype done = m_done;
    const qsizetype total = m_total;
    const qint64 amount = m_amount;
    m_progressBar->setMaximum(int(std::min<qsizetype>(std::max<qsizetype>(total, 1), INT_MAX)));
    m_progressBar->setValue(int(std::min<qsizetype>(done, INT_MAX)));
    // Elapsed time is held to at least 1 ms so the rate never divides by zero. Worked: 30 plants
    // in 60 s give 0.5 a second, shown as 30.0 a minute; with 100 in all, 70 / 0.5 = 140 s, about
    // 2 minutes.
    const double seconds = std::max(static_cast<double>(m_clock.elapsed()), 1.0) / 1000.0;
    const double rate = double(done) / seconds;
    // No time left is given while nothing is done yet.
    const QString left = rate > 0 ? durationText(std::llround(double(total - done) / rate)) : QString();
    QString text;
    if (m_kind == Kind::Fetch) {
        text = u"%1：已查找 %2/%3 种植物，找到新照片 %4 张；每分钟 %5 种；还需%6"_s.arg(m_service)
                   .arg(done)
                   .arg(total)
                   .arg(amount)
                   .arg(rate * 60.0, 0, 'f', 1)
                   .arg(left);
    } else {
        text = u"已处理 %1/%2 张照片（%3）；每秒 %4 张；还需%5"_s.arg(done)
                   .arg(total)
                   .arg(PhotoDownloadRun::megabytes(amount))
                   .arg(rate, 0, 'f', 1)
                   .arg(left);
    }
    // While cancelling, the bar still moves but the label keeps 正在取消….
    if (!m_cancelling)
        m_progressLabel->setText(text);
}

void PhotoRunWindow::onEnded(const QString& summary)
{
    m_running = false;
    m_cancelling = false;
    m_cancelButton->setEnabled(false);
    m_progressTimer.stop();
    // The bar shows the last counts received, whether or not a timer tick showed them.
    m_progressBar->setRange(0, int(std::min<qsizetype>(std::max<qsizetype>(m_total, 1), INT_MAX)));
    m_progressBar->setValue(int(std::min<qsizetype>(m_done, INT_MAX)));
    m_progressLabel->clear();
    m_summaryLabel->setText(summary);
    // A fetch signals once more at its end, even when no new photos came during it.
    if (m_kind == Kind::Fetch)
        Q_EMIT photosStored();
    Q_EMIT runEnded();
    // A window closed during the run goes now that the run has stopped.
    if (m_closing) {
        deleteLater();
        return;
    }
    // What is left can be run again: the next run goes on where this one stopped.
    askPlan();
}

void PhotoRunWindow::closeEvent(QCloseEvent* event)
{
    // A run still going is cancelled; the window goes once it has stopped.
    m_closing = true;
    // Accepted even while a run goes: the window hides now, and onEnded() deletes it once the run
    // stops; showing it again before then clears m_closing.
    event->accept();
    if (m_running) {
        cancel();
        return;
    }
    deleteLater();
}

/*
 * Shows the recorded clean-up passes read from a history file, most recent first, and the per-site
 * details of the selected pass. For each installed browser it offers two buttons that start a
 * worker program: a read-only preview, whose JSON report is shown in the site list, and a real
 * clean, after which the history is reloaded. Only one worker runs at a time. While the window is
 * shown, a timer updates the buttons every two seconds, keeping Clean disabled for a browser that
 * is running. m_records holds the records in the same order as the rows of the pass list, so a row
 * index is also an index into m_records.
 */
#include "app/HistoryController.h"

#include "common/PassHistory.h"
#include "platform/BrowserPrograms.h"
#include "platform/Workspace.h"
#include "ui_History.h"

#include <QDialog>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QPushButton>
#include <QSet>

#include <utility>

namespace {

// The worker's read-only pass, and its report as JSON on standard output.
constexpr QLatin1StringView dryRunArgument{"--dry-run"};
constexpr QLatin1StringView jsonArgument{"--json"};

// How often the window asks which browsers run.
constexpr int runningCheckMs = 2000;

// A missing key reads as 0 and is shown as "0", formatted with the locale's digit grouping.
QString number(const QJsonObject& object, QLatin1StringView key)
{
    return QLocale().toString(object.value(key).toInteger());
}

QString timeText(const QJsonObject& record)
{
    return QLocale().toString(PassHistory::time(record).toLocalTime(), QLocale::ShortFormat);
}

// Right-aligned numbers sort as numbers.
class CountItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Column 0 compares by text. The other columns compare the integers stored under Qt::UserRole,
    // so 1,200 sorts above 300 rather than as text. A "kept" row has no such data, so it reads as
    // 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == 0)
            return QTreeWidgetItem::operator<(other);
        return data(column, Qt::UserRole).toLongLong() < other.data(column, Qt::UserRole).toLongLong();
    }
};

} // namespace

HistoryController::HistoryController(QString workerProgram, QString historyPath, QWidget* parent)
    : m_workerProgram(std::move(workerProgram)), m_historyPath(std::move(historyPath)),
      m_window(std::make_unique<QDialog>(parent)), m_ui(std::make_unique<Ui::History>())
{
    m_ui->setupUi(m_window.get());
    m_window->setObjectName(QStringLiteral("historyWindow"));
    m_ui->passList->header()->setStretchLastSection(true);
    m_ui->siteList->header()->setStretchLastSection(false);
    m_ui->siteList->sortByColumn(0, Qt::AscendingOrder);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, m_window.get(), &QDialog::close);
    connect(m_ui->passList, &QTreeWidget::currentItemChanged, this, &HistoryController::showSelectedPass);
    connect(&m_worker, &QProcess::finished, this, &HistoryController::workerEnded);
    // A worker that fails to start emits no finished signal, so the failure is routed through
    // workerEnded to reset the state and report it.
    connect(&m_worker, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            workerEnded(-1, QProcess::CrashExit);
    });
    addBrowserRows();
    // The timer is started only by showWindow, and closing the dialog stops it.
    m_runningCheck.setInterval(runningCheckMs);
    connect(&m_runningCheck, &QTimer::timeout, this, &HistoryController::updateButtons);
    // Which browsers run matters only while the window is shown.
    connect(m_window.get(), &QDialog::finished, &m_runningCheck, &QTimer::stop);
    m_window->resize(m_window->sizeHint().expandedTo(QSize(900, 560)));
}

HistoryController::~HistoryController()
{
    // A worker that is still running is killed, with a wait of up to two seconds, so that the
    // QProcess is not destroyed while its child runs.
    if (m_worker.state() != QProcess::NotRunning) {
        m_worker.kill();
        m_worker.waitForFinished(2000);
    }
}

QTreeWidget* HistoryController::passList() const
{
    return m_ui->passList;
}

QTreeWidget* HistoryController::siteList() const
{
    return m_ui->siteList;
}

QLabel* HistoryController::detailsLabel() const
{
    return m_ui->detailsLabel;
}

QLabel* HistoryController::statusLabel() const
{
    return m_ui->statusLabel;
}

QList<Browser> HistoryController::browsers() const
{
    QList<Browser> offered;
    for (const BrowserRowButtons& row : m_rows)
        offered.append(row.browser);
    return offered;
}

// Returns null for a browser that has no row because it is not installed.
QPushButton* HistoryController::previewButton(Browser browser) const
{
    for (const BrowserRowButtons& row : m_rows) {
        if (row.browser == browser)
            return row.preview;
    }
    return nullptr;
}

QPushButton* HistoryController::cleanButton(Browser browser) const
{
    for (const BrowserRowButtons& row : m_rows) {
        if (row.browser == browser)
            return row.clean;
    }
    return nullptr;
}

void HistoryController::showWindow()
{
    // The history is read again each time the window is shown, so passes recorded since the last
    // opening appear.
    reload();
    updateButtons();
    m_runningCheck.start();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HistoryController::addBrowserRows()
{
    // The workspace recognises the browsers installed as plain programs once it knows them.
    if (BrowserPrograms::known().empty())
        BrowserPrograms::setKnown(Browsers::programs());
    const Workspace& workspace = Workspace::sharedWorkspace();
    auto* layout = static_cast<QGridLayout*>(m_ui->browsersBox->layout());
    QWidget* previous = nullptr;
    for (const BrowserRow& row : Browsers::table()) {
        // A browser gets a row only when its bundle identifier resolves to an installed path.
        if (workspace.absolutePathForAppBundleWithIdentifier(QString(row.bundleIdentifier)).isEmpty())
            continue;
        const QString name = Browsers::name(row.browser);
        auto* label = new QLabel(name, m_ui->browsersBox);
        auto* look = new QPushButton(tr("What would go now"), m_ui->browsersBox);
        look->setAccessibleName(tr("What would go now from %1").arg(name));
        look->setToolTip(
            tr("Lists what a clean-up of %1 would remove now, without removing anything").arg(name));
        look->setAutoDefault(false);
        auto* clean = new QPushButton(tr("Clean now"), m_ui->browsersBox);
        clean->setAccessibleName(tr("Clean %1 now").arg(name));
        clean->setAutoDefault(false);
        // The row number is the count of rows already added, so skipped browsers leave no gap in
        // the grid.
        const int line = int(m_rows.size());
        layout->addWidget(label, line, 0);
        layout->addWidget(look, line, 1);
        layout->addWidget(clean, line, 2);
        label->setBuddy(look);
        const Browser browser = row.browser;
        connect(look, &QPushButton::clicked, this, [this, browser] { this->preview(browser); });
        connect(clean, &QPushButton::clicked, this, [this, browser] { cleanNow(browser); });
        // The tab order runs from the site list through each row's two buttons in turn.
        QWidget::setTabOrder(previous ? previous : static_cast<QWidget*>(m_ui->siteList), look);
        QWidget::setTabOrder(look, clean);
        previous = clean;
        m_rows.append({browser, look, clean});
    }
    m_ui->noBrowserLabel->setVisible(m_rows.isEmpty());
    layout->setColumnStretch(0, 1);
}

void HistoryController::reload()
{
    // A nullopt means the file could not be read, which differs from an empty history. The records
    // are stored in the reverse of the order read.
    const std::optional<QList<QJsonObject>> records = PassHistory::read(m_historyPath);
    m_records.clear();
    if (records) {
        m_records.reserve(records->size());
        for (auto it = records->crbegin(); it != records->crend(); ++it)
            m_records.append(*it);
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(m_records.size());
    for (const QJsonObject& record : std::as_const(m_records)) {
        auto* item = new QTreeWidgetItem(QStringList{timeText(record), PassHistory::browser(record),
                                                     PassHistory::countsText(record),
                                                     PassHistory::problemsText(record)});
        item->setToolTip(2, item->text(2));
        item->setToolTip(3, item->text(3));
        items.append(item);
    }
    // Signals are blocked so that clearing the list does not run showSelectedPass against stale
    // records; it is called explicitly at the end.
    const QSignalBlocker quiet(m_ui->passList);
    m_ui->passList->clear();
    m_ui->passList->addTopLevelItems(items);
    // Only the first three columns are fitted; the last column stretches to fill the rest.
    for (int column = 0; column < 3; ++column)
        m_ui->passList->resizeColumnToContents(column);
    if (!records)
        m_ui->statusLabel->setText(tr("The history could not be read: %1").arg(m_historyPath));
    else if (m_records.isEmpty())
        m_ui->statusLabel->setText(tr("No clean-up has been recorded yet."));
    else
        m_ui->statusLabel->clear();
    if (!items.isEmpty())
        m_ui->passList->setCurrentItem(items.first());
    showSelectedPass();
}

void HistoryController::showSelectedPass()
{
    // The list holds only top-level items, so the row index maps straight to m_records. With
    // nothing selected, an empty record is shown under the plain title.
    const int row = m_ui->passList->indexOfTopLevelItem(m_ui->passList->currentItem());
    if (row < 0 || row >= m_records.size()) {
        showRecord({}, tr("Per site"));
        return;
    }
    const QJsonObject& record = m_records.at(row);
    //: The title of a clean-up's details: the browser's name and when it was cleaned.
    showRecord(record, tr("%1, %2, per site").arg(PassHistory::browser(record), timeText(record)));
}

void HistoryController::showRecord(const QJsonObject& record, const QString& title)
{
    // Sorting is off while the list fills, so insertions do not reorder the rows; it is turned
    // back on after the fill.
    m_ui->siteList->setSortingEnabled(false);
    m_ui->siteList->clear();
    const QJsonArray sites = record.value(QLatin1StringView("sites")).toArray();
    qint64 siteCacheBytes = 0;
    for (const QJsonValue& value : sites) {
        const QJsonObject site = value.toObject();
        auto* item = new CountItem(m_ui->siteList);
        item->setText(0, site.value(QLatin1StringView("site")).toString());
        int column = 1;
        for (const QLatin1StringView key :
             {QLatin1StringView("cookies"), QLatin1StringView("trackingCookies"),
              QLatin1StringView("storage"), QLatin1StringView("databases")}) {
            item->setText(column, number(site, key));
            // The four counts fill columns 1 to 4, and the cache size goes in column 5, since
            // column ends at 5.
            item->setData(column++, Qt::UserRole, site.value(key).toInteger());
        }
        const qint64 bytes = site.value(QLatin1StringView("cacheBytes")).toInteger();
        item->setText(column, QLocale().formattedDataSize(bytes));
        item->setData(column, Qt::UserRole, bytes);
        siteCacheBytes += bytes;
        for (int each = 1; each <= column; ++each)
            item->setTextAlignment(each, Qt::AlignRight | Qt::AlignVCenter);
    }
    const QJsonArray kept = record.value(QLatin1StringView("kept")).toArray();
    for (const QJsonValue& value : kept) {
        const QJsonObject site = value.toObject();
        auto* item = new CountItem(m_ui->siteList);
        item->setText(0, site.value(QLatin1StringView("site")).toString());
        //: A site a clean-up keeps, and why (for example the saved password that keeps it).
        item->setText(1, tr("kept: %1").arg(site.value(QLatin1StringView("why")).toString()));
    }
    m_ui->siteList->setSortingEnabled(true);
    for (int column = 0; column < m_ui->siteList->columnCount(); ++column)
        m_ui->siteList->resizeColumnToContents(column);
    QString text = title;
    // The note about no sites is added only for a real record, never for the empty one shown when
    // nothing is selected.
    if (!record.isEmpty() && sites.isEmpty() && kept.isEmpty())
        text += QLatin1Char('\n') + tr("No site was recorded for this clean-up.");
    const qint64 cacheBytes = record.value(QLatin1StringView("cacheBytes")).toInteger();
    // The total for the pass can exceed the sum shown by site, so both figures are given.
    if (cacheBytes > 0) {
        //: The caches of a clean-up: all of them, and how much of that the list shows by site.
        text += QLatin1Char('\n') + tr("Caches: %1 in all, %2 of them by site")
                                        .arg(QLocale().formattedDataSize(cacheBytes),
                                             QLocale().formattedDataSize(siteCacheBytes));
    }
    m_ui->detailsLabel->setText(text);
}

void HistoryController::preview(Browser browser)
{
    startWorker(browser, true);
}

void HistoryController::cleanNow(Browser browser)
{
    startWorker(browser, false);
}

void HistoryController::startWorker(Browser browser, bool dryRun)
{
    // A request made while a worker is still running is ignored.
    if (m_worker.state() != QProcess::NotRunning)
        return;
    m_workerBrowser = browser;
    m_workerDryRun = dryRun;
    const QString name = Browsers::name(browser);
    m_ui->statusLabel->setText(dryRun ? tr("Looking at what would go from %1…").arg(name)
                                      : tr("Cleaning %1…").arg(name));
    QStringList arguments;
    // A preview of a browser named N runs the worker with "--dry-run --json N"; a clean passes
    // only N.
    if (dryRun)
        arguments << QString(dryRunArgument) << QString(jsonArgument);
    arguments << name;
    updateButtons();
    m_worker.start(m_workerProgram, arguments);
}

void HistoryController::workerEnded(int exitCode, QProcess::ExitStatus status)
{
    // Only the first end of a run is handled. The browser is reset before anything else, so a
    // second report for the same run returns here.
    if (!m_workerBrowser)
        return;
    const QString name = Browsers::name(*m_workerBrowser);
    const bool dryRun = m_workerDryRun;
    m_workerBrowser.reset();
    const QByteArray output = m_worker.readAllStandardOutput();
    // Only the first line of the trimmed error output is kept, for the message shown when exit
    // code 2 is returned.
    const QString error =
        QString::fromUtf8(m_worker.readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
    const bool ended = status == QProcess::NormalExit && exitCode == 0;
    if (!dryRun) {
        reload();
        m_ui->statusLabel->setText(ended ? tr("%1 was cleaned.").arg(name)
                                         : tr("%1 could not be cleaned.").arg(name));
    } else {
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(output, &parse);
        if (ended && parse.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject record = document.object();
            // Clearing the current item runs showSelectedPass, which shows the empty record;
            // showRecord then replaces it with the preview.
            m_ui->passList->setCurrentItem(nullptr);
            showRecord(record,
                       tr("What would go now from %1: %2").arg(name, PassHistory::countsText(record)));
            m_ui->statusLabel->clear();
        } else if (status == QProcess::NormalExit && exitCode == 2) {
            // A worker of another version, which knows no read-only pass.
            m_ui->statusLabel->setText(tr("The worker refused to look at %1 without cleaning it: %2")
                                           .arg(name, error.isEmpty() ? tr("no reason given") : error));
        } else {
            m_ui->statusLabel->setText(tr("What would go from %1 could not be found out.").arg(name));
        }
    }
    updateButtons();
    Q_EMIT workerFinished();
}

void HistoryController::updateButtons()
{
    const bool busy = m_worker.state() != QProcess::NotRunning;
    QSet<QString> running;
    // The running programs are asked for only when at least one browser row exists.
    if (!m_rows.isEmpty()) {
        for (const RunningApplication& application : Workspace::sharedWorkspace().runningApplications())
            running.insert(application.bundleIdentifier);
    }
    for (const BrowserRowButtons& row : std::as_const(m_rows)) {
        const QString name = Browsers::name(row.browser);
        const bool runs = running.contains(QString(Browsers::row(row.browser).bundleIdentifier));
        row.preview->setEnabled(!busy);
        // Preview stays available while a browser runs; Clean does not.
        row.clean->setEnabled(!busy && !runs);
        row.clean->setText(runs ? tr("%1 is running").arg(name) : tr("Clean now"));
        row.clean->setToolTip(runs ? tr("Quit %1 to clean it; it is cleaned when it quits anyway").arg(name)
                                   : tr("Removes the data of %1 now, as when it quits").arg(name));
    }
}

/*
 * Runs the Sites dialog. On construction it loads the Always and Never lists from the shared
 * defaults and wires the buttons, selection tracking and keys. showWindow launches the worker with
 * the kept-sites argument, and its exit or failure to start leads to showKeptSites. Each edit,
 * whether add, removeSelected or neverKeepSelected, writes the lists back through store and
 * redraws the kept table with showKeptRows, which hides kept sites covered by the reduced Never
 * list. m_keptRows holds the worker's last answer so edits can refresh the table without a new
 * read, and m_readKeptSites makes sure each read is shown at most once.
 */
#include "app/SitesController.h"

#include "common/Names.h"
#include "common/SiteNames.h"
#include "platform/UserDefaults.h"
#include "ui_Sites.h"

#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QMap>
#include <QPushButton>
#include <QSet>

#include <utility>

namespace {

QString refusalText(SiteNames::Refusal refusal, const QString& typed)
{
    switch (refusal) {
    case SiteNames::Refusal::Empty:
        return SitesController::tr("Type a site (example.com), a host (mail.example.com) or an address.");
    case SiteNames::Refusal::NotAWebAddress:
        return SitesController::tr("“%1” is not a web site: type a name such as example.com, or paste an "
                                   "address that starts with http:// or https://.")
            .arg(typed);
    case SiteNames::Refusal::NoSiteName:
        return SitesController::tr("“%1” leaves no site name once “www.” and the leading dots are taken "
                                   "away, so it would match no site.")
            .arg(typed);
    // No refusal means no message: the caller never shows this case, and an empty string comes
    // back.
    case SiteNames::Refusal::None:
        break;
    }
    return {};
}

QString sourceText(const QString& source)
{
    // The password store gets a fixed phrase; any other source is named as the worker reported it.
    if (source == Names::SiteSources::passwordStore)
        return SitesController::tr("the password store");
    return SitesController::tr("%1’s saved logins").arg(source);
}

// What a pass does when a store of saved passwords cannot be read.
QString unreadableText(const QString& source)
{
    if (source == Names::SiteSources::passwordStore)
        return SitesController::tr(
            "The password store could not be read: every site but those under “Never keep” stays "
            "signed in, in every browser but Firefox.");
    return SitesController::tr(
               "%1’s saved logins could not be read: every site but those under “Never keep” stays "
               "signed in, in %1.")
        .arg(source);
}

bool isList(const QVariant& value)
{
    // Both variant lists and string lists count as lists, so an empty stored list of either kind
    // is not reported as unreadable.
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

QLatin1StringView keyOf(bool always)
{
    // true selects the Always list's key and false the Never list's, which lets loadLists go
    // through both keys with one loop.
    return always ? Names::Keys::alwaysKeepSites : Names::Keys::neverKeepSites;
}

} // namespace

SitesController::SitesController(QString workerProgram, QWidget* parent)
    : m_workerProgram(std::move(workerProgram)), m_window(std::make_unique<QDialog>(parent)),
      m_ui(std::make_unique<Ui::Sites>())
{
    m_ui->setupUi(m_window.get());
    m_window->setObjectName(QStringLiteral("sitesWindow"));
    // The last column (the sources) takes the leftover width, and rows are sorted by site name.
    m_ui->keptList->header()->setStretchLastSection(true);
    m_ui->keptList->sortByColumn(0, Qt::AscendingOrder);
    connect(m_ui->addAlwaysButton, &QPushButton::clicked, this, &SitesController::addAlways);
    connect(m_ui->addNeverButton, &QPushButton::clicked, this, &SitesController::addNever);
    connect(m_ui->neverKeepButton, &QPushButton::clicked, this, &SitesController::neverKeepSelected);
    connect(m_ui->removeAlwaysButton, &QPushButton::clicked, this,
            [this] { removeSelected(m_ui->alwaysList); });
    connect(m_ui->removeNeverButton, &QPushButton::clicked, this,
            [this] { removeSelected(m_ui->neverList); });
    // Closing the dialog only hides it; the controller and its lists stay for the next showWindow.
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, m_window.get(), &QDialog::close);
    // A button that moves or removes works on the selection, and is off without one.
    const auto follow = [](QAbstractItemView* list, QPushButton* button) {
        button->setEnabled(false);
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, button,
                [list, button] { button->setEnabled(list->selectionModel()->hasSelection()); });
    };
    follow(m_ui->keptList, m_ui->neverKeepButton);
    follow(m_ui->alwaysList, m_ui->removeAlwaysButton);
    follow(m_ui->neverList, m_ui->removeNeverButton);
    // Enter in the entries and Delete or Backspace in the three lists are handled by eventFilter.
    for (QObject* watched : std::initializer_list<QObject*>{m_ui->keptList, m_ui->alwaysList, m_ui->neverList,
                                                            m_ui->alwaysEntry, m_ui->neverEntry})
        watched->installEventFilter(this);

    connect(&m_worker, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // Output counts only after a normal exit with code 0; a crash or a non-zero code is
        // reported as a failed read.
        if (status == QProcess::NormalExit && exitCode == 0)
            showKeptSites(m_worker.readAllStandardOutput());
        else
            showKeptSites(std::nullopt);
    });
    connect(&m_worker, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is handled here, because no finished signal follows it. A crash still
        // reaches the finished handler.
        if (error == QProcess::FailedToStart)
            showKeptSites(std::nullopt);
    });
    loadLists();
}

SitesController::~SitesController()
{
    // A worker that is still running is killed, and the destructor waits up to 2000 ms for it
    // before the QProcess is destroyed.
    if (m_worker.state() != QProcess::NotRunning) {
        m_worker.kill();
        m_worker.waitForFinished(2000);
    }
}

QTreeWidget* SitesController::keptList() const
{
    return m_ui->keptList;
}

QListWidget* SitesController::alwaysList() const
{
    return m_ui->alwaysList;
}

QListWidget* SitesController::neverList() const
{
    return m_ui->neverList;
}

QLineEdit* SitesController::alwaysEntry() const
{
    return m_ui->alwaysEntry;
}

QLineEdit* SitesController::neverEntry() const
{
    return m_ui->neverEntry;
}

QLabel* SitesController::message() const
{
    return m_ui->messageLabel;
}

QLabel* SitesController::keptStatus() const
{
    return m_ui->keptStatusLabel;
}

void SitesController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Each showing starts a fresh read, unless one is still running; then the window is only
    // brought forward and that read's answer is awaited.
    if (m_worker.state() == QProcess::NotRunning)
        readKeptSites();
}

void SitesController::loadLists()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QStringList unreadable;
    for (const bool always : {true, false}) {
        const QLatin1StringView key = keyOf(always);
        const QStringList sites = defaults.stringArrayForKey(key);
        const QVariant stored = defaults.objectForKey(key);
        // A list counts as unreadable when it reads as empty but something other than an empty
        // list is stored. For example, a stored plain string is reported, while a missing key or
        // an empty list is not.
        if (sites.isEmpty() && stored.isValid() && !(isList(stored) && stored.toList().isEmpty()))
            unreadable.append(always ? m_ui->alwaysLabel->text() : m_ui->neverLabel->text());
        QListWidget* list = always ? m_ui->alwaysList : m_ui->neverList;
        list->clear();
        list->addItems(sites);
    }
    for (QString& name : unreadable)
        name.remove(QLatin1Char('&'));
    m_ui->messageLabel->setText(
        unreadable.isEmpty()
            ? QString()
            : tr("The stored list “%1” is not a list of sites and is not used. It stays as it is until you "
                 "change the list here.")
                  .arg(unreadable.join(tr("” and “"))));
}

QStringList SitesController::entries(const QListWidget* list)
{
    QStringList sites;
    // Returns the entries in row order, which is the order they are stored in.
    for (int row = 0; row < list->count(); ++row)
        sites.append(list->item(row)->text());
    return sites;
}

void SitesController::store()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QStringList always = entries(m_ui->alwaysList);
    // Only the Never list is stored in SiteNames::reduced form; the Always list is stored exactly
    // as shown.
    const QStringList never = SiteNames::reduced(entries(m_ui->neverList));
    // A list is written only when it differs from what is stored. An untouched list that is stored
    // in an unreadable form therefore stays as it is.
    if (defaults.stringArrayForKey(Names::Keys::alwaysKeepSites) != always)
        defaults.setObject(always, Names::Keys::alwaysKeepSites);
    if (defaults.stringArrayForKey(Names::Keys::neverKeepSites) != never)
        defaults.setObject(never, Names::Keys::neverKeepSites);
}

void SitesController::addAlways()
{
    add(m_ui->alwaysEntry, m_ui->alwaysList, m_ui->neverList);
}

void SitesController::addNever()
{
    add(m_ui->neverEntry, m_ui->neverList, m_ui->alwaysList);
}

void SitesController::add(QLineEdit* entry, QListWidget* list, QListWidget* other)
{
    // The text is trimmed before checking, so spaces around a name never cause a refusal or a
    // message.
    const QString typed = entry->text().trimmed();
    const SiteNames::Entry site = SiteNames::fromUserText(typed);
    if (site.refusal != SiteNames::Refusal::None) {
        m_ui->messageLabel->setText(refusalText(site.refusal, typed));
        // A refused entry stays selected and focused, so typing again replaces it.
        entry->selectAll();
        entry->setFocus();
        return;
    }
    const QString stored = SiteNames::storedForm(site.site);
    // A site is in one of the two lists at most: adding it to one takes it from the other.
    for (QListWidgetItem* item : other->findItems(stored, Qt::MatchExactly))
        delete item;
    // An entry already in the list is not added twice, but it is still selected below.
    if (list->findItems(stored, Qt::MatchExactly).isEmpty())
        list->addItem(stored);
    const QList<QListWidgetItem*> added = list->findItems(stored, Qt::MatchExactly);
    // value(0) gives null when nothing matched, which clears the current item instead of failing.
    list->setCurrentItem(added.value(0));
    entry->clear();
    m_ui->messageLabel->setText(
        stored == typed.toLower()
            ? QString()
            : tr("“%1” is stored as “%2”, the site name that Veltrane compares.").arg(typed, stored));
    store();
    // Redrawing the kept table hides any site that the new Never entry now covers.
    showKeptRows();
}

void SitesController::removeSelected(QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a QListWidgetItem also removes it from its list.
    qDeleteAll(selected);
    m_ui->messageLabel->clear();
    store();
    showKeptRows();
}

void SitesController::neverKeepSelected()
{
    const QList<QTreeWidgetItem*> selected = m_ui->keptList->selectedItems();
    if (selected.isEmpty())
        return;
    for (const QTreeWidgetItem* item : selected) {
        // Kept sites are stored in the same form as typed Never entries, and duplicates are
        // skipped. The rows stay in m_keptRows, and showKeptRows hides them.
        const QString stored = SiteNames::storedForm(item->text(0));
        if (m_ui->neverList->findItems(stored, Qt::MatchExactly).isEmpty())
            m_ui->neverList->addItem(stored);
    }
    m_ui->messageLabel->clear();
    store();
    showKeptRows();
}

void SitesController::readKeptSites()
{
    // Cleared so that the answer to this read is shown. showKeptSites sets it again and ignores
    // any second report for the same read.
    m_readKeptSites = false;
    m_ui->keptStatusLabel->setText(tr("Reading saved passwords…"));
    // The worker gets only the kept-sites argument. Its answer arrives through the finished or
    // errorOccurred handlers.
    m_worker.start(m_workerProgram, {QString(Names::Arguments::keptSites)});
}

void SitesController::showKeptSites(const std::optional<QByteArray>& report)
{
    if (m_readKeptSites)
        return;
    m_readKeptSites = true;
    QMap<QString, QStringList> sources;
    QStringList unreadable;
    // A failed read (nullopt) is handled as empty output, so the table ends up empty.
    for (const QByteArray& line : report.value_or(QByteArray()).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // Each line is "site<tab>source". A line with no tab, including the empty one after a
        // final newline, is skipped.
        if (tab < 0)
            continue;
        const QString site = QString::fromUtf8(line.left(tab));
        const QString source = sourceText(QString::fromUtf8(line.mid(tab + 1)));
        // A line with an empty site, "<tab>X", reports that source X could not be read. Otherwise
        // the source's phrase is added to the site's list.
        if (site.isEmpty())
            unreadable.append(unreadableText(QString::fromUtf8(line.mid(tab + 1))));
        else
            sources[site].append(source);
    }
    m_keptRows.clear();
    // QMap keeps its keys sorted, so m_keptRows is in site order, with one row per site and all
    // its sources.
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        m_keptRows.append({it.key(), it.value()});
    QStringList status;
    // The lists count only while passes keep anything at all.
    if (UserDefaults::standardUserDefaults().boolForKey(Names::Keys::removeAll))
        status.append(tr("“Remove everything” is on: every site is cleaned, whatever these lists say."));
    // At most one of the three read messages follows the "Remove everything" note: failure comes
    // first, then unreadable sources, then an empty result.
    if (!report)
        status.append(tr("The saved passwords could not be read."));
    else if (!unreadable.isEmpty())
        status.append(unreadable);
    else if (m_keptRows.isEmpty())
        status.append(tr("No saved password was found."));
    m_ui->keptStatusLabel->setText(status.join(QLatin1Char('\n')));
    // A status that wraps to more lines than the window was opened for makes it taller, never
    // narrower: a window's minimum size does not follow the height its wrapped text asks for.
    const int needed = m_window->layout()->totalHeightForWidth(m_window->width());
    if (needed > m_window->height())
        m_window->resize(m_window->width(), needed);
    showKeptRows();
    // Sent after every shown read, failed or not. hasReadKeptSites is already true by then.
    Q_EMIT keptSitesRead();
}

void SitesController::showKeptRows()
{
    // Compared against the same reduced form that store writes. A kept site is hidden only when it
    // exactly matches a reduced Never entry.
    const QStringList never = SiteNames::reduced(entries(m_ui->neverList));
    const QSet<QString> cleaned(never.cbegin(), never.cend());
    m_ui->keptList->clear();
    for (const auto& [site, sources] : std::as_const(m_keptRows)) {
        if (cleaned.contains(site))
            continue;
        auto* item = new QTreeWidgetItem(m_ui->keptList, {site, sources.join(tr(", "))});
        // The full source list is also given as a tooltip, for when the column is too narrow to
        // show it.
        item->setToolTip(1, item->text(1));
    }
    // Only the site column is sized to its contents; the sources column takes what is left.
    m_ui->keptList->resizeColumnToContents(0);
}

bool SitesController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // The cast is safe here because KeyPress events are always QKeyEvent.
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool remove = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    // Enter is taken here so the dialog does not also act on it with its default button.
    if (enter && watched == m_ui->alwaysEntry) {
        addAlways();
        return true;
    }
    if (enter && watched == m_ui->neverEntry) {
        addNever();
        return true;
    }
    // In the kept table, Delete moves the selection to Never keep, since kept sites cannot be
    // removed directly.
    if (remove && watched == m_ui->keptList) {
        neverKeepSelected();
        return true;
    }
    if (remove && (watched == m_ui->alwaysList || watched == m_ui->neverList)) {
        removeSelected(static_cast<QListWidget*>(watched));
        return true;
    }
    // Every other key, including Backspace in the entries, goes on unhandled.
    return QObject::eventFilter(watched, event);
}

#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;

namespace Ui {
class Sites;
}

// Controller of the window "Sites": the sites kept because a password is saved for them (as the
// worker reads them: it is asked with a launch argument, so that the window shows at once and a
// large store is read in another process), and the person's own lists "Always keep" and "Never keep",
// which it alone writes to the shared settings, each time they change.
class SitesController : public QObject
{
    Q_OBJECT

public:
    // `workerProgram`: the worker's executable, asked for the kept sites when the window opens.
    explicit SitesController(QString workerProgram, QWidget* parent = nullptr);
    ~SitesController() override;

    // Shows the window at once and starts reading the kept sites.
    void showWindow();

    [[nodiscard]] QDialog* window() const { return m_window.get(); }
    [[nodiscard]] QTreeWidget* keptList() const;
    [[nodiscard]] QListWidget* alwaysList() const;
    [[nodiscard]] QListWidget* neverList() const;
    [[nodiscard]] QLineEdit* alwaysEntry() const;
    [[nodiscard]] QLineEdit* neverEntry() const;
    [[nodiscard]] QLabel* message() const;
    [[nodiscard]] QLabel* keptStatus() const;
    // True once the worker's answer has been shown (or its failure said).
    [[nodiscard]] bool hasReadKeptSites() const { return m_readKeptSites; }

    // Adds the typed entry to "Always keep" or "Never keep"; a refused one is said in the message.
    void addAlways();
    void addNever();
    // Moves the selected kept sites to "Never keep".
    void neverKeepSelected();
    void removeSelected(QListWidget* list);

Q_SIGNALS:
    void keptSitesRead();

protected:
    // Delete and Backspace remove (or move) the selected entries of a list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadLists();
    void add(QLineEdit* entry, QListWidget* list, QListWidget* other);
    void store();
    void readKeptSites();
    // The worker's answer; nullopt when it did not start or failed.
    void showKeptSites(const std::optional<QByteArray>& report);
    void showKeptRows();
    [[nodiscard]] static QStringList entries(const QListWidget* list);

    QString m_workerProgram;
    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::Sites> m_ui;
    QProcess m_worker;
    // The worker's lines (site, sources), kept to show again when "Never keep" changes.
    QList<std::pair<QString, QStringList>> m_keptRows;
    bool m_readKeptSites = false;
};

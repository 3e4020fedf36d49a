#pragma once

#include "common/Browser.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace Ui {
class History;
}

// Controller of the window "Recent clean-ups": the passes of the history, newest first, with the
// sites of the selected one; and, per installed browser, what a pass would remove now (the worker's
// read-only mode) and a pass run now. The worker does both in a process of its own, so the window
// never waits for it.
class HistoryController : public QObject
{
    Q_OBJECT

public:
    // `workerProgram`: the worker's executable; `historyPath`: the history file to show.
    HistoryController(QString workerProgram, QString historyPath, QWidget* parent = nullptr);
    ~HistoryController() override;

    // Reads the history again and shows the window.
    void showWindow();
    // Reads the history again; the newest pass is selected.
    void reload();

    [[nodiscard]] QDialog* window() const { return m_window.get(); }
    [[nodiscard]] QTreeWidget* passList() const;
    [[nodiscard]] QTreeWidget* siteList() const;
    [[nodiscard]] QLabel* detailsLabel() const;
    [[nodiscard]] QLabel* statusLabel() const;
    // The browsers offered, in table order, with their two buttons.
    [[nodiscard]] QList<Browser> browsers() const;
    [[nodiscard]] QPushButton* previewButton(Browser browser) const;
    [[nodiscard]] QPushButton* cleanButton(Browser browser) const;

    // Starts the worker's read-only pass for the browser, or a real one.
    void preview(Browser browser);
    void cleanNow(Browser browser);

Q_SIGNALS:
    // The worker started by preview() or cleanNow() has ended and what it said is shown.
    void workerFinished();

private:
    struct BrowserRowButtons
    {
        Browser browser;
        QPushButton* preview;
        QPushButton* clean;
    };

    void addBrowserRows();
    void showRecord(const QJsonObject& record, const QString& title);
    void showSelectedPass();
    void startWorker(Browser browser, bool dryRun);
    void workerEnded(int exitCode, QProcess::ExitStatus status);
    // The buttons follow the running browsers and the worker at work.
    void updateButtons();

    QString m_workerProgram;
    QString m_historyPath;
    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::History> m_ui;
    QList<BrowserRowButtons> m_rows;
    QList<QJsonObject> m_records; // newest first, as listed
    QProcess m_worker;
    std::optional<Browser> m_workerBrowser;
    bool m_workerDryRun = false;
    QTimer m_runningCheck;
};

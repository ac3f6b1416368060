#pragma once

#include "ResultReporting.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CallTable;
class CsvExport;
class QAbstractButton;
class QAction;
class QKeySequence;
class QMenu;
class QSettings;
class DisplayFilterField;
class MarkedReplay;
class ReplayDetails;
namespace k4 {
struct StartedLibrary;
}
class StatisticsPass;
class WatchTable;

namespace Ui {
class MonitorWindow;
}

// K4 Monitor's one window: its own connection, the watch, the table of calls (the watch's own,
// a trace another program appends to, or an opened trace), their statistics with a plot, and a
// replay of the shown trace against the library in use.
class MonitorWindow final : public QMainWindow {
    Q_OBJECT

public:
    // Every call of the watch and of the connection goes through the started library's trace,
    // which the table follows as the watch's own calls; a replay goes to the library itself.
    MonitorWindow(const k4::StartedLibrary &library, k4::MessagePresenter &presenter,
                  QWidget *parent = nullptr);
    ~MonitorWindow() override;
    MonitorWindow(const MonitorWindow &) = delete;
    MonitorWindow &operator=(const MonitorWindow &) = delete;

    WatchTable &watch() const { return *m_watch; }
    CallTable &calls() const { return *m_calls; }
    StatisticsPass &statisticsPass() const { return *m_statistics; }
    // What asks for a file name: Qt's file dialog, unless a test answers in its place.
    using FileChooser = std::function<QString(const QString &caption, bool save)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // Shows the trace file in the table; following it, as tail -f does, when asked.
    bool showTrace(const QString &path, bool follow);
    // Shows it as the operator's open does: the table of calls in view.
    bool openTrace(const QString &path);
    // A replay and an export run in slices from the event loop; Stop or Esc ends them.
    bool replaying() const { return m_replay != nullptr; }
    bool exporting() const { return m_export != nullptr; }
    // Where the traces opened last are kept (none: for this run only).
    void setSettings(QSettings *settings);

public Q_SLOTS:
    // The table's calls with their values as CSV, in slices; and the statistics table as CSV.
    void exportCsv();
    void exportStatistics();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Source { Watch, Followed, Opened };

    void openConnection();
    void closeConnection();
    void addRow();
    void saveRows();
    void loadRows();
    void applyFilter();
    void followTick();
    void showCallCount();
    // After a replay: the watch starts again when it ran before.
    void resumeWatch(bool libraryWhole);
    void showDetail();
    void copyRows();
    void replay();
    void replaySlice();
    void endReplay(bool stopped);
    void exportSlice();
    void endExport(const QString &box);
    // Stops the replay, the export and the filter that run.
    void stopWork();
    void showWork();
    void enableActions();
    void statisticsReady();
    // The columns of the calls, their widths and their sort (CallColumns.cpp).
    void setUpCallColumns();
    void fitCallColumns();
    void fitWatchColumns(int from, int to);
    void sortCalls(int column);
    void showSortIndicator();
    // The menu bar (MonitorMenus.cpp).
    void buildMenus();
    void updateMenus();
    QAction *menuAction(QMenu &menu, const char *name, const QString &text,
                        const QKeySequence &shortcut = {}, QAbstractButton *button = nullptr);
    QString aboutText() const;
    void rememberTrace(const QString &path);
    void showRecent();
    std::vector<int> selectedRows() const;
    QString chooseFile(const QString &caption, bool save, const QString &filter);

    std::unique_ptr<Ui::MonitorWindow> m_ui;
    k4::CommunicationLibrary &m_library; // the library in use, outside the session's trace
    k4::CommunicationLibrary &m_called;  // what the watch and the connection call: the trace
    k4::MessagePresenter &m_presenter;
    QString m_sessionPath; // the session's trace; empty for a library started without one
    QString m_libraryPath; // the file loaded; empty for a library the program was given
    std::unique_ptr<k4::ResultReporting> m_results;
    WatchTable *m_watch = nullptr;
    CallTable *m_calls = nullptr;
    StatisticsPass *m_statistics = nullptr;
    DisplayFilterField *m_displayFilter = nullptr;
    Source m_source = Source::Watch;
    QTimer m_follow;
    QTimer m_trendPaint;
    std::optional<std::int16_t> m_connection;
    FileChooser m_chooser;
    std::unique_ptr<CsvExport> m_export;
    QTimer m_exportSlices;
    std::unique_ptr<MarkedReplay> m_replay;
    std::unique_ptr<ReplayDetails> m_replayDetails; // of the last replay of the shown trace
    bool m_watchBeforeReplay = false;
    std::vector<std::pair<QAction *, QAbstractButton *>> m_buttonActions;
    QAction *m_followNewest = nullptr;
    bool m_columnsFitted = false; // for the trace shown
    QMenu *m_recentMenu = nullptr;
    QStringList m_recent;
    QSettings *m_settings = nullptr;
    QTimer m_replaySlices;
};

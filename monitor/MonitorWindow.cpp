/*
 * Runs the monitor's window: it opens a connection, calls the library through the watch table, and
 * shows a trace with its details, statistics and plots. showTrace() is the one way a trace gets
 * in; it loads the call table and restarts the statistics, and a timer then reads on in a followed
 * file. Replay and export run in short slices from zero-interval timers, so the window keeps
 * answering while they work. m_replay and m_export double as the marks of running work:
 * enableActions() and showWork() derive buttons and progress from them and must follow each
 * change.
 */
#include "MonitorWindow.h"

#include "CallDetail.h"
#include "CallTable.h"
#include "ConnectionRecord.h"
#include "CsvExport.h"
#include "DisplayFilterField.h"
#include "DurationHistogram.h"
#include "DurationPlot.h"
#include "LibraryStart.h"
#include "NameText.h"
#include "ReplayMarks.h"
#include "StatisticsPass.h"
#include "TakeNumber.h"
#include "TrendPlot.h"
#include "WatchTable.h"
#include "ui_MonitorWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace {

// A followed trace is looked at for new lines five times a second.
constexpr int kFollowMillis = 200;
constexpr int kTrendPaintMillis = 250;
// What the window may wait for a slice of a replay or an export.
constexpr qint64 kSliceMillis = 20;

// Makes a table item that can be selected but, lacking the editable flag, not changed. The table
// it is set into takes ownership.
QTableWidgetItem *Cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// Builds in an order that matters: the models are set before their selection models are connected,
// since setModel() gives the view a new selection model; the menus come after the widgets and the
// call table they refer to; a session trace is shown last, when the handlers it sets off are in
// place.
MonitorWindow::MonitorWindow(const k4::StartedLibrary &library, k4::MessagePresenter &presenter,
                             QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MonitorWindow>())
    , m_library(*library.library)
    , m_called(library.calls())
    , m_presenter(presenter)
    , m_sessionPath(library.traceFile ? library.traceFile->fileName() : QString())
    , m_libraryPath(library.path)
{
    m_ui->setupUi(this);
    m_results = std::make_unique<k4::ResultReporting>(m_called, presenter);
    m_watch = new WatchTable(m_called, *m_results, this);
    m_calls = new CallTable(this);
    // The call table receives the address of the watch's code texts, so the watch table has to be
    // made first.
    m_calls->setCodeTexts(&m_watch->codeTexts());
    m_statistics = new StatisticsPass(this);

    m_ui->tblWatch->setModel(m_watch);
    m_ui->tblWatch->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->tblWatch->horizontalHeader()->setStretchLastSection(true);
    m_ui->tblCalls->setModel(m_calls);
    m_ui->tblCalls->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->tblCalls->horizontalHeader()->setStretchLastSection(true);
    // Rows of one height: the view asks for no row it does not show.
    m_ui->tblCalls->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_ui->tblCalls->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_ui->txtDetail->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Index 0 stands for no restriction, which applyFilter() relies on when it takes the entry
    // only from an index above 0. The box is filled before its signal is connected, so filling it
    // starts no filter.
    m_ui->cmbEntry->addItem(tr("every entry point"));
    for (const k4::EntryInfo &entry : k4::kEntries)
        m_ui->cmbEntry->addItem(k4::NameText(entry.name));
    // The headings have the same count and order as the cells that statisticsReady() puts into a
    // row; a new column has to be added in both places.
    m_ui->tblStatistics->setColumnCount(11);
    m_ui->tblStatistics->setHorizontalHeaderLabels(
        {tr("run"), tr("entry point"), tr("calls"), tr("failed"), tr("not completed"), tr("min µs"),
         tr("median µs"), tr("p95 µs"), tr("p99 µs"), tr("max µs"), tr("failures by code")});
    m_ui->tblStatistics->horizontalHeader()->setStretchLastSection(true);
    m_ui->txtConNr->setMaximumWidth(80);
    m_ui->txtInterval->setMaximumWidth(80);
    // Widths set once: fitting them to the contents at every refresh of the watch costs more
    // than the refresh.
    const auto widths = [this](QTableView &table, std::initializer_list<int> characters) {
        // Widths are given in average characters of the window's font: at 7 pixels a character, a
        // width of 34 becomes 238 pixels.
        int column = 0;
        for (const int width : characters)
            table.setColumnWidth(column++, width * fontMetrics().averageCharWidth());
    };
    widths(*m_ui->tblWatch, {34, 9, 24, 18, 26, 7, 7, 8, 10});
    widths(*m_ui->tblCalls, {6, 28, 18, 44, 26, 13});
    m_ui->btnStop->setEnabled(false);
    m_ui->btnClose->setEnabled(false);

    connect(m_ui->btnOpen, &QPushButton::clicked, this, [this] { openConnection(); });
    connect(m_ui->btnClose, &QPushButton::clicked, this, [this] { closeConnection(); });
    connect(m_ui->btnAdd, &QPushButton::clicked, this, [this] { addRow(); });
    connect(m_ui->txtCall, &QLineEdit::returnPressed, this, [this] { addRow(); });
    connect(m_ui->btnRemove, &QPushButton::clicked, this, [this] {
        // Only the first selected row is removed by a click, even when several are selected.
        const auto rows = m_ui->tblWatch->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            m_watch->removeRow(rows.first().row());
    });
    connect(m_ui->btnStart, &QPushButton::clicked, m_watch, &WatchTable::start);
    connect(m_ui->btnStop, &QPushButton::clicked, m_watch, &WatchTable::stop);
    connect(m_watch, &WatchTable::runningChanged, this, [this](bool running) {
        enableActions();
        statusBar()->showMessage(running ? tr("watching") : tr("the watch stopped"));
    });
    // The trend of the row chosen, drawn again after the calls, at most four times a second:
    // drawn at every round of a fast watch it would cost more than the watch itself.
    m_ui->plotTrend->setWatch(m_watch);
    m_trendPaint.setSingleShot(true);
    m_trendPaint.setInterval(kTrendPaintMillis);
    connect(&m_trendPaint, &QTimer::timeout, m_ui->plotTrend, qOverload<>(&QWidget::update));
    connect(m_watch, &WatchTable::called, this, [this] {
        // A running timer is left alone: starting it again at each call would push the drawing off
        // for as long as a fast watch keeps calling.
        if (!m_trendPaint.isActive())
            m_trendPaint.start();
    });
    connect(m_watch, &QAbstractItemModel::modelReset, m_ui->plotTrend,
            qOverload<>(&QWidget::update));
    // Without a current row the index is invalid and its row is -1, which is what the plot then
    // receives.
    connect(m_ui->tblWatch->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_ui->plotTrend->setRow(current.row()); });
    connect(m_ui->btnSave, &QPushButton::clicked, this, [this] { saveRows(); });
    connect(m_ui->btnLoad, &QPushButton::clicked, this, [this] { loadRows(); });

    connect(m_ui->cmbEntry, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(m_ui->chkFailed, &QCheckBox::toggled, this, [this] { applyFilter(); });
    // The text filters apply on Enter, while the entry and the failed-only box apply at once.
    connect(m_ui->txtFilter, &QLineEdit::returnPressed, this, [this] { applyFilter(); });
    m_displayFilter = new DisplayFilterField(*m_ui->txtDisplayFilter, *m_ui->lblDisplayFilterError);
    connect(m_ui->txtDisplayFilter, &QLineEdit::returnPressed, this, [this] { applyFilter(); });
    connect(m_ui->btnWatchCalls, &QPushButton::clicked, this, [this] {
        // The source is set after showTrace(), which has marked the trace as merely followed.
        if (!m_sessionPath.isEmpty() && showTrace(m_sessionPath, true))
            m_source = Source::Watch;
    });
    connect(m_ui->btnOpenTrace, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(tr("Open a trace"), false, tr("Traces (*.jsonl *.json *)"));
        if (!path.isEmpty() && showTrace(path, false))
            m_ui->tabs->setCurrentWidget(m_ui->tabCalls);
    });
    connect(m_ui->btnFollow, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseFile(tr("Follow a trace"), false, tr("Traces (*.jsonl *.json *)"));
        if (!path.isEmpty() && showTrace(path, true))
            m_ui->tabs->setCurrentWidget(m_ui->tabCalls);
    });
    connect(m_ui->btnReplay, &QPushButton::clicked, this, [this] { replay(); });
    connect(m_ui->btnCopy, &QPushButton::clicked, this, [this] { copyRows(); });
    connect(m_ui->btnExport, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_ui->btnExportStatistics, &QPushButton::clicked, this, [this] { exportStatistics(); });
    // The histogram counts the calls that the plot shows.
    connect(m_ui->plot, &DurationPlot::shownChanged, this, [this] {
        const auto [first, end] = m_ui->plot->shown();
        m_ui->histogram->count(m_ui->plot->calls(), first, end);
        m_ui->btnPlotBack->setEnabled(m_ui->plot->zoomed());
    });
    m_ui->btnPlotBack->setEnabled(false);
    connect(m_ui->btnPlotBack, &QPushButton::clicked, m_ui->plot, &DurationPlot::back);
    connect(m_ui->tblCalls->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showDetail(); });
    connect(m_calls, &QAbstractItemModel::modelReset, this, [this] {
        // The rows of an export that runs are no longer those it began with.
        if (m_export)
            endExport(tr("The table changed during its export to %1; no file was written.")
                          .arg(QDir::toNativeSeparators(m_export->path())));
        showCallCount();
        // The call the detail showed may be hidden now: it follows the selection that remains.
        showDetail();
    });
    connect(m_calls, &QAbstractItemModel::rowsInserted, this, [this] { showCallCount(); });

    connect(m_calls, &CallTable::filterProgressed, this, [this] { showWork(); });
    connect(m_calls, &CallTable::filterFinished, this, [this] { showWork(); });
    connect(m_ui->btnStopCalls, &QPushButton::clicked, this, [this] { stopWork(); });
    // A timer of interval 0 fires whenever the event loop has handled its pending events, so input
    // and painting get their turn between two slices.
    m_replaySlices.setInterval(0);
    connect(&m_replaySlices, &QTimer::timeout, this, [this] { replaySlice(); });
    m_exportSlices.setInterval(0);
    connect(&m_exportSlices, &QTimer::timeout, this, [this] { exportSlice(); });

    connect(m_statistics, &StatisticsPass::progressed, this,
            [this](std::int64_t read, std::int64_t all) {
                // Multiplied before dividing, because the integer quotient alone would be 0 until
                // the end: 150 of 600 gives 25. An empty trace counts as complete.
                m_ui->barStatistics->setValue(all > 0 ? int(read * 100 / all) : 100);
            });
    connect(m_statistics, &StatisticsPass::finished, this, [this] { statisticsReady(); });
    // The statistics are read on when their tab comes into view; while it stays in view,
    // followTick() asks for more.
    connect(m_ui->tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_ui->tabs->currentWidget() == m_ui->tabStatistics)
            m_statistics->more();
    });
    buildMenus();
    setUpCallColumns();
    m_follow.setInterval(kFollowMillis);
    connect(&m_follow, &QTimer::timeout, this, [this] { followTick(); });
    // A library host that ends while no call waits is a fault of the library as one during a
    // call is: one box, and the watch stops (an end during a call is told by the call's box).
    // The events outlive the window, which may be gone when the host ends.
    if (k4::LibraryEvents *events = library.ownEvents.get()) {
        // The callback holds a guarded pointer, which becomes null when the window is destroyed,
        // and tests it before touching the window.
        events->onHostEnded(
            [window = QPointer<MonitorWindow>(this)](const k4::LibraryEvents::HostEnded &ended) {
                if (!window || !ended.outsideCall)
                    return;
                window->m_watch->stop();
                window->m_presenter.showWithApplicationTitle(ended.text);
            });
    }

    // A session trace that is no regular file (a device) has no calls to show.
    if (m_sessionPath.isEmpty() || !QFileInfo(m_sessionPath).isFile())
        return;
    // A device or a pipe takes the watch's calls but cannot be shown.
    if (QFileInfo(m_sessionPath).isFile())
        showTrace(m_sessionPath, true);
    m_source = Source::Watch;
    statusBar()->showMessage(
        tr("the watch's calls go to %1").arg(QDir::toNativeSeparators(m_sessionPath)));
}

// The replay and the export go first, so that a running-changed signal from stopping the watch
// finds no work under way. All of it happens in the body, while the form and the other members
// that the handlers use still exist.
MonitorWindow::~MonitorWindow()
{
    m_replay.reset();
    m_export.reset();
    m_watch->stop();
    m_statistics->restart({});
}

void MonitorWindow::closeEvent(QCloseEvent *event)
{
    // Nothing is called or written after the window has gone.
    m_replaySlices.stop();
    m_replay.reset();
    m_exportSlices.stop();
    m_export.reset();
    enableActions();
    showWork();
    m_watch->stop();
    event->accept();
}

// Loads the connection whose number was typed. The number is remembered only after the library has
// accepted it, so a failed call leaves the connection shown and the close button as they were.
void MonitorWindow::openConnection()
{
    const auto number = TakeNumber<std::int16_t>(*m_ui->txtConNr, m_presenter);
    if (!number)
        return;
    // Value initialisation zeroes the record, so the fields not set below go to the library as
    // zeros.
    k4::ConnectionRecord record{};
    record.addressKind = 1;
    const k4::CallResult call = m_called.LoadConnection_ex6(
        *number, k4::kAccessPointName, k4::kConnectionRecordLength, record.data());
    if (!m_results->succeeded(call))
        return;
    m_connection = *number;
    m_ui->lblConnection->setText(tr("connection %1 open").arg(*number));
    m_ui->btnClose->setEnabled(true);
}

void MonitorWindow::closeConnection()
{
    if (!m_connection)
        return;
    // The watch stops before the connection is unloaded, so its rows do not go on calling over a
    // connection that is being taken away.
    m_watch->stop();
    const k4::CallResult call = m_called.UnloadConnection_ex6(*m_connection);
    // A connection that the library says is not open counts as closed too; otherwise the window
    // would go on showing a connection that it could not get rid of.
    if (!m_results->succeeded(call, {0, k4::kConnectionNotOpen}))
        return;
    m_connection.reset();
    m_ui->lblConnection->setText(tr("no connection"));
    m_ui->btnClose->setEnabled(false);
}

// Adds the typed call with its interval to the watch. The field is cleared only on success; a
// refused call stays in it, selected, so that it can be corrected.
void MonitorWindow::addRow()
{
    const auto interval = TakeNumber<std::int32_t>(*m_ui->txtInterval, m_presenter);
    if (!interval)
        return;
    QString error;
    if (!m_watch->addRow(m_ui->txtCall->text(), *interval, error)) {
        m_presenter.showWithApplicationTitle(error);
        m_ui->txtCall->setFocus();
        m_ui->txtCall->selectAll();
        return;
    }
    m_ui->txtCall->clear();
}

// Asks for a file name and returns an empty string when the choice is cancelled, which the callers
// take as the end of the command. When m_chooser is set it answers instead of the dialog, and is
// not told the filter.
QString MonitorWindow::chooseFile(const QString &caption, bool save, const QString &filter)
{
    if (m_chooser)
        return m_chooser(caption, save);
    QFileDialog dialog(this, caption, QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void MonitorWindow::saveRows()
{
    const QString path = chooseFile(tr("Save the watch rows"), true, tr("Watch rows (*.json)"));
    if (path.isEmpty())
        return;
    // The save file writes beside the target and replaces it at the commit, so a failed write
    // leaves an earlier file of that name as it was. The conditions are tested in order: nothing
    // is written unless the file opened, and nothing committed after a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_watch->saved().toJson()) < 0 ||
        !file.commit())
        m_presenter.showWithApplicationTitle(
            tr("The watch rows could not be saved to %1: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
}

// A file that does not open, text that is not JSON and rows that the watch refuses all end in the
// same error text, so there is one box with the path in front.
void MonitorWindow::loadRows()
{
    const QString path = chooseFile(tr("Load watch rows"), false, tr("Watch rows (*.json)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        QJsonParseError parse{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
        if (parse.error != QJsonParseError::NoError)
            error = parse.errorString();
        else
            m_watch->load(document, error);
    }
    if (!error.isEmpty())
        m_presenter.showWithApplicationTitle(
            tr("%1: %2").arg(QDir::toNativeSeparators(path), error));
}

// Shows the trace at the path and returns whether it could be opened. It is refused during a
// replay, whose differences belong to the trace it was started on.
bool MonitorWindow::showTrace(const QString &path, bool follow)
{
    if (m_replay) {
        m_presenter.showWithApplicationTitle(
            tr("A replay is running: stop it before showing another trace."));
        return false;
    }
    QString error;
    // Following stops before the table changes files, so that no tick falls into the change; it
    // starts again at the end, when asked for.
    m_follow.stop();
    m_columnsFitted = false;
    if (!m_calls->open(path, error)) {
        m_presenter.showWithApplicationTitle(error);
        return false;
    }
    m_source = follow ? Source::Followed : Source::Opened;
    // The monitor's own session trace is not put among the recent ones.
    if (path != m_sessionPath)
        rememberTrace(path);
    // Differences and details of an earlier replay are tied to the lines of the trace before, and
    // would mark the wrong calls here.
    m_calls->setDifferences({});
    m_replayDetails.reset();
    m_ui->txtDetail->clear();
    setWindowTitle(tr("K4 Monitor - %1").arg(QDir::toNativeSeparators(path)));
    m_ui->barStatistics->setValue(0);
    m_statistics->restart(path, follow);
    if (follow)
        m_follow.start();
    // A positive value is the line at which the trace is cut short. In a followed trace that may
    // be a line its writer has not finished yet, hence the addition.
    if (const std::int64_t cut = m_calls->cutLine(); cut > 0)
        statusBar()->showMessage(k4::CutShortText(cut, m_calls->indexedRows(), tr("shown")) +
                                 (follow ? tr(" (unless it is still being written)") : QString()));
    return true;
}

// Collects the entry, failed-only, text and display conditions into one filter and hands them over
// together, so a change to one keeps the others in force.
void MonitorWindow::applyFilter()
{
    CallTable::Filter filter;
    if (m_ui->cmbEntry->currentIndex() > 0)
        filter.entry = m_ui->cmbEntry->currentText();
    filter.failedOnly = m_ui->chkFailed->isChecked();
    filter.text = m_ui->txtFilter->text();
    // A refused display filter changes nothing: its refusal is shown under it.
    if (!m_displayFilter->read(filter.display))
        return;
    m_calls->setFilter(filter);
}

void MonitorWindow::showCallCount()
{
    QString text = tr("%1 calls shown of %2").arg(m_calls->rowCount()).arg(m_calls->indexedRows());
    if (const std::int64_t passed = m_calls->passedOver(); passed > 0)
        text += passed == 1 ? tr("; 1 line that is no trace line passed over")
                            : tr("; %1 lines that are no trace lines passed over").arg(passed);
    m_ui->lblCalls->setText(text);
}

void MonitorWindow::followTick()
{
    // Taken before follow() adds rows: new rows can raise the maximum, and a view that stood at
    // the end would no longer seem to.
    const bool atEnd = m_ui->tblCalls->verticalScrollBar()->value() ==
                       m_ui->tblCalls->verticalScrollBar()->maximum();
    // follow() stands first in the condition because it reads the new lines; behind the other
    // tests it would be skipped whenever the operator had scrolled up.
    if (m_calls->follow() > 0 && atEnd && m_followNewest->isChecked())
        m_ui->tblCalls->scrollToBottom();
    // The statistics of a growing trace are read on while they are in view.
    if (m_ui->tabs->currentWidget() == m_ui->tabStatistics)
        m_statistics->more();
}

// Puts together the lines of the current call, the library's text for its code and what a replay
// found, and shows them as one text. It runs on a new selection, a reset of the table and the end
// of a replay.
void MonitorWindow::showDetail()
{
    const QModelIndex current = m_ui->tblCalls->currentIndex();
    if (!current.isValid()) {
        m_ui->txtDetail->clear();
        return;
    }
    const int row = current.row();
    CallLines lines;
    lines.call = m_calls->callLine(row);
    lines.result = m_calls->resultLine(row);
    // A row of the table and a row of the trace differ once the table is filtered or sorted. What
    // followed the call is therefore looked up by trace row, not by the next row shown.
    const std::int64_t traceRow = m_calls->traceRow(row);
    lines.lineNumber = m_calls->traceLineNumber(traceRow);
    QString error;
    // The result stands on the line after its call, hence the number plus one. If it cannot be
    // read the error is dropped and the detail goes without a library text.
    const auto result = k4::ReadTraceLine(lines.result, lines.lineNumber + 1, error);
    if (result && result->code) {
        // The lookup of its text that followed the failed call, else what the watch looked up.
        const auto known = m_watch->codeTexts().find(*result->code);
        // The last call has no successor: with 10 indexed rows, row 9 is not looked beyond.
        if (traceRow + 1 < m_calls->indexedRows())
            lines.libraryText = LookedUpText(m_calls->traceCallLine(traceRow + 1),
                                             m_calls->traceResultLine(traceRow + 1), *result->code)
                                    .value_or(QString());
        if (lines.libraryText.isEmpty() && known != m_watch->codeTexts().end())
            lines.libraryText = known->second;
    }
    if (m_replayDetails)
        lines.replayed = m_replayDetails->at(m_calls->replayLine(row));
    const MarkedText detail = CallDetailText(lines);
    m_ui->txtDetail->setPlainText(detail.text);
    // What a replay found different, coloured beside its textual mark.
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 190, 120));
    QTextCursor cursor(m_ui->txtDetail->document());
    for (const auto &[start, length] : detail.marks) {
        // The first call places the cursor, the second extends the selection from there: a mark
        // with start 12 and length 5 colours positions 12 up to, but not including, 17.
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(marked);
    }
}

std::vector<int> MonitorWindow::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : m_ui->tblCalls->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model does not promise table order, so the rows are sorted to be copied as
    // they stand in the table.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MonitorWindow::copyRows()
{
    const std::vector<int> rows = selectedRows();
    // With nothing selected the clipboard keeps what it had.
    if (!rows.empty())
        QGuiApplication::clipboard()->setText(m_calls->rowsText(rows));
}

// Replays the shown trace. Whether the watch was running is noted before it is stopped, because
// resumeWatch() needs the earlier state. The first slice runs at once; the timer takes the rest.
void MonitorWindow::replay()
{
    const QString path = m_calls->path();
    if (path.isEmpty() || m_replay)
        return;
    m_watchBeforeReplay = m_watch->running();
    m_watch->stop();
    // The replayed calls go to the library in use, not into the watch's own trace.
    m_replay = std::make_unique<MarkedReplay>(m_library, path);
    enableActions();
    replaySlice();
}

// Does one slice of the replay. The function given to step() says whether there is time left, and
// step() returns false when nothing remains. One long call can still make a slice exceed its
// limit.
void MonitorWindow::replaySlice()
{
    QElapsedTimer slice;
    slice.start();
    if (!m_replay->step([&slice] { return slice.elapsed() < kSliceMillis; })) {
        endReplay(false);
        return;
    }
    m_replaySlices.start();
    showWork();
}

// Ends a replay that ran out or was stopped, and shows what it found. The object is moved out of
// m_replay first, so that the buttons, the progress bar and the resumed watch no longer see a
// replay running.
void MonitorWindow::endReplay(bool stopped)
{
    m_replaySlices.stop();
    const std::unique_ptr<MarkedReplay> replay = std::move(m_replay);
    enableActions();
    showWork();
    // Moved, not copied: a replay into another library may differ at every call.
    ReplayMarks marks = replay->takeMarks();
    // Done before the early returns below, so a watch that was interrupted is dealt with also when
    // the trace could not be read.
    resumeWatch(marks.notCompleted.isEmpty());
    if (!marks.read) {
        m_presenter.showWithApplicationTitle(marks.error);
        return;
    }
    // Counted before the differences are moved into the table on the next line.
    const auto differing = std::int64_t(marks.differences.size());
    m_calls->setDifferences(std::move(marks.differences));
    m_replayDetails = std::move(marks.details);
    // The selected call has not changed, so no signal would refresh its detail; it is drawn again
    // to show the replayed values.
    showDetail();
    if (stopped) {
        m_ui->lblCalls->setText(
            differing == 0
                ? tr("%1 calls replayed, stopped by the operator: all agree").arg(marks.replayed)
                : tr("%1 calls replayed, stopped by the operator: %2 differ")
                      .arg(marks.replayed)
                      .arg(differing));
        return;
    }
    // The incomplete call is told both in the label, which also has the count of differences
    // before it, and in a box that names the call.
    if (!marks.notCompleted.isEmpty()) {
        m_ui->lblCalls->setText(
            tr("The replay ended at a call that did not complete; %1 differ before it")
                .arg(differing));
        m_presenter.showWithApplicationTitle(
            tr("The replay ended at a call that did not complete: %1").arg(marks.notCompleted));
        return;
    }
    m_ui->lblCalls->setText(
        differing == 0 ? tr("%1 calls replayed: all agree").arg(marks.replayed)
                       : tr("%1 calls replayed: %2 differ").arg(marks.replayed).arg(differing));
}

void MonitorWindow::resumeWatch(bool libraryWhole)
{
    // The exchange clears the mark as it is read, so one replay resumes the watch at most once,
    // and a watch that was not running stays stopped.
    if (!std::exchange(m_watchBeforeReplay, false))
        return;
    // After a replayed call that did not complete the library was started again: its
    // connections are gone, and the operator decides.
    if (!libraryWhole) {
        statusBar()->showMessage(tr("The watch stays stopped after the replay: a replayed call "
                                    "did not complete. Start it again with F5."));
        return;
    }
    m_watch->start();
    statusBar()->showMessage(tr("The watch goes on after the replay."));
}

// Starts an export of the call table to a chosen file. A second one is refused while the first
// runs. A file that cannot be opened ends through endExport() too, so that m_export does not stay
// set.
void MonitorWindow::exportCsv()
{
    if (m_export)
        return;
    const QString path = chooseFile(tr("Export the table as CSV"), true, tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    m_export = std::make_unique<CsvExport>(*m_calls, path);
    if (!m_export->open()) {
        endExport(tr("The table could not be exported to %1: %2")
                      .arg(QDir::toNativeSeparators(path), m_export->error()));
        return;
    }
    enableActions();
    // A small table is written at once.
    exportSlice();
}

void MonitorWindow::exportSlice()
{
    QElapsedTimer slice;
    slice.start();
    // True means that rows remain: the timer then calls again. The end is reached only with false,
    // which covers both failure and completion, so failed() is asked next.
    if (m_export->step([&slice] { return slice.elapsed() < kSliceMillis; })) {
        m_exportSlices.start();
        showWork();
        return;
    }
    // The path, and the row count below, are copied out before endExport() destroys the object
    // that holds them.
    const QString path = QDir::toNativeSeparators(m_export->path());
    if (m_export->failed()) {
        endExport(tr("The table could not be exported to %1: %2").arg(path, m_export->error()));
        return;
    }
    const std::int64_t rows = m_export->rows();
    // An empty text ends the export without a box; the status bar reports the success instead.
    endExport({});
    statusBar()->showMessage(rows == 1
                                 ? tr("1 call exported to %1").arg(path)
                                 : tr("%1 calls exported to %2").arg(QString::number(rows), path));
}

// The common end of an export, whether complete, failed or stopped. The box comes last, when the
// timer has stopped and the buttons and the bar already show that no export is running.
void MonitorWindow::endExport(const QString &box)
{
    m_exportSlices.stop();
    // Uncommitted, the file is not written: the save file goes with its temporary file.
    m_export.reset();
    enableActions();
    showWork();
    if (!box.isEmpty())
        m_presenter.showWithApplicationTitle(box);
}

// Writes the statistics table as it is shown, header first. It is done in one go, without slices.
void MonitorWindow::exportStatistics()
{
    const QString path = chooseFile(tr("Export the statistics as CSV"), true, tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const QTableWidget &table = *m_ui->tblStatistics;
    QSaveFile file(path);
    // The one flag carries the first failure through: later writes are skipped, the loop ends, and
    // without a commit the target file is not replaced.
    bool written = file.open(QIODevice::WriteOnly);
    QStringList header;
    for (int column = 0; column < table.columnCount(); ++column)
        header.append(table.horizontalHeaderItem(column)->text());
    written = written && file.write(CsvLine(header).toUtf8()) >= 0;
    for (int row = 0; row < table.rowCount() && written; ++row) {
        QStringList cells;
        // A cell without an item becomes an empty field, so that the columns after it keep their
        // places.
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(table.item(row, column) ? table.item(row, column)->text() : QString());
        written = file.write(CsvLine(cells).toUtf8()) >= 0;
    }
    if (!written || !file.commit()) {
        m_presenter.showWithApplicationTitle(
            tr("The statistics could not be exported to %1: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    statusBar()->showMessage(tr("%1 rows of statistics exported to %2")
                                 .arg(table.rowCount())
                                 .arg(QDir::toNativeSeparators(path)));
}

// Stops whatever is under way. The kinds of work are tested one by one, not as alternatives,
// because an export can run beside a replay; one click ends both.
void MonitorWindow::stopWork()
{
    if (m_replay)
        endReplay(true);
    if (m_export) {
        // The path is kept for the message, since endExport() drops the export.
        const QString path = QDir::toNativeSeparators(m_export->path());
        endExport({});
        statusBar()->showMessage(
            tr("The export to %1 was stopped by the operator; no file was written.").arg(path));
    }
    if (m_calls->filtering()) {
        m_calls->stopFilter();
        m_ui->lblCalls->setText(
            tr("%1 calls shown of %2: the filter was stopped by the operator after %3")
                .arg(m_calls->rowCount())
                .arg(m_calls->indexedRows())
                .arg(m_calls->filteredRows()));
    }
    if (m_calls->sorting()) {
        m_calls->stopSort();
        showSortIndicator();
        statusBar()->showMessage(
            tr("The sort was stopped by the operator; the rows keep the order they had."));
    }
}

// Shows the progress of the work under way, and hides the bar and the stop button when there is
// none. The bar has room for one: a replay goes before an export, that before a filter, and that
// before a sort.
void MonitorWindow::showWork()
{
    QProgressBar &bar = *m_ui->barCalls;
    const auto show = [&bar](const QString &format, std::int64_t done, std::int64_t all) {
        bar.setFormat(format);
        // The done part is capped, so the bar stays within 100 should it run ahead of the total.
        // 300 of 1200 gives 25; a total of 0 gives 0 instead of a division by zero.
        bar.setValue(all > 0 ? int(std::min(done, all) * 100 / all) : 0);
    };
    if (m_replay)
        show(m_replay->checking() ? tr("checking the trace: %p%") : tr("replaying: %p%"),
             m_replay->percent(), 100);
    else if (m_export)
        show(tr("exporting: %p%"), m_export->percent(), 100);
    else if (m_calls->filtering())
        show(tr("filtering: %p%"), m_calls->filteredRows(), m_calls->indexedRows());
    else if (m_calls->sorting())
        show(tr("sorting: %p%"), m_calls->sortPercent(), 100);
    const bool working = m_replay || m_export || m_calls->filtering() || m_calls->sorting();
    bar.setVisible(working);
    m_ui->btnStopCalls->setVisible(working);
    updateMenus();
}

// Derives the buttons from what runs now, not from what has just happened, so it may be called at
// any time but has to be called after m_replay, m_export or the watch's state changes. The menus
// are brought along at the end.
void MonitorWindow::enableActions()
{
    const bool replaying = m_replay != nullptr;
    const bool watching = m_watch->running();
    m_ui->btnStart->setEnabled(!watching && !replaying);
    m_ui->btnStop->setEnabled(watching);
    // What would show another trace or start calls beside the replay's.
    m_ui->btnReplay->setEnabled(!replaying);
    m_ui->btnOpenTrace->setEnabled(!replaying);
    m_ui->btnFollow->setEnabled(!replaying);
    m_ui->btnWatchCalls->setEnabled(!replaying);
    m_ui->btnExport->setEnabled(!m_export);
    updateMenus();
}

// Fills the table and the plot when a pass over the trace has finished. The table is emptied
// first, so a later pass over a growing trace replaces the figures instead of adding rows.
void MonitorWindow::statisticsReady()
{
    m_ui->barStatistics->setValue(100);
    const k4::TraceStatistics &statistics = m_statistics->statistics();
    QTableWidget &table = *m_ui->tblStatistics;
    table.setRowCount(0);
    const auto addRow = [&](const k4::TraceStatistics::Run &run, const QString &entry,
                            const k4::CallStatistics &figures) {
        const int row = table.rowCount();
        table.insertRow(row);
        // Without durations the five time columns stay blank; a 0 there would read as a measured
        // time.
        const auto d = figures.durations();
        QStringList failures;
        // The last column joins the failures by code, and after them the missing results: two
        // failures of one code and one missing give that code's title with × 2, then missing × 1.
        for (const auto &[code, count] : figures.failuresByCode())
            failures.append(QStringLiteral("%1 × %2").arg(k4::ResultCodeTitle(code)).arg(count));
        if (figures.missing() > 0)
            failures.append(tr("missing × %1").arg(figures.missing()));
        const QStringList cells{QString::number(run.number),
                                entry,
                                QString::number(figures.calls()),
                                QString::number(figures.failures()),
                                QString::number(figures.notCompleted()),
                                d ? QString::number(d->min) : QString(),
                                d ? QString::number(d->median) : QString(),
                                d ? QString::number(d->p95) : QString(),
                                d ? QString::number(d->p99) : QString(),
                                d ? QString::number(d->max) : QString(),
                                failures.join(QStringLiteral(", "))};
        for (int column = 0; column < cells.size(); ++column)
            table.setItem(row, column, Cell(cells[column]));
    };
    // Each run gets a row for every entry point it called, then a row with its totals: a run that
    // used three entry points takes four rows, and one without calls still has its totals row.
    for (const k4::TraceStatistics::Run &run : statistics.runs()) {
        for (const k4::EntryInfo &info : k4::kEntries) {
            const k4::CallStatistics &figures = run.entries[std::size_t(info.entry)];
            if (figures.calls() > 0)
                addRow(run, k4::NameText(info.name), figures);
        }
        addRow(run, tr("all"), run.all);
    }
    // Fitted after the last row is in, so that the contents are measured once for the whole table.
    table.resizeColumnsToContents();
    // Read only now: between passes the figures stand still.
    m_ui->plot->setCalls(m_statistics->calls());
}

#include "Presses.h"

#include "FullDiagnosticBuffer.h"

#include "Controls.h"

#include "CallTrace.h"
#include "OfferedBuffer.h"
#include "Program.h"
#include "RecordingPresenter.h"
#include "TestConnection.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// The data block read: block 20 of the simulated controller holds 1024 bytes.
constexpr std::int16_t kBlock = 20;
constexpr std::int32_t kBytes = 1024;
constexpr std::uint8_t kByteType = 2;
constexpr int kGrowthPresses = 100;

// A press has ended when the layout and painting it caused have run too: those come in rounds
// (a layout timer, then the update request that it posts), so rounds run until one finds
// nothing to do.
void Settle()
{
    QAbstractEventDispatcher &dispatcher = *QAbstractEventDispatcher::instance();
    for (int round = 0; round < 100 && dispatcher.processEvents(QEventLoop::AllEvents); ++round) {
    }
}

double TimedMilliseconds(const std::function<void()> &press)
{
    const auto start = std::chrono::steady_clock::now();
    press();
    Settle();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A bare window holding one control of the same size, at the same place, as the dialog's.
template <typename T> T &FloorControl(QDialog &floorWindow, const QWidget &like)
{
    floorWindow.resize(like.window()->size());
    auto *control = new T(&floorWindow);
    control->setGeometry(like.geometry());
    control->setFont(like.font());
    floorWindow.show();
    Settle();
    return *control;
}

// Runs ours and the floor alternately, each first in turn, and gives both medians.
std::pair<double, double> Alternating(int pairs, const std::function<double()> &ours,
                                      const std::function<double()> &floor)
{
    std::vector<double> oursTimes, floorTimes;
    Alternate(
        pairs, [&] { oursTimes.push_back(ours()); }, [&] { floorTimes.push_back(floor()); });
    return {Median(oursTimes), Median(floorTimes)};
}

// Both run a few times first, then alternately (Alternating).
std::pair<double, double> WarmedAlternating(const PressRuns &runs,
                                            const std::function<double()> &ours,
                                            const std::function<double()> &floor)
{
    for (int i = 0; i < runs.warmUps; ++i) {
        ours();
        floor();
    }
    return Alternating(runs.pairs, ours, floor);
}

// The timed DB_Read press of the program's dialog, shown and filled in for block 20, 1024 bytes;
// each press is checked for its "OK" box.
std::function<double()> DbReadPresser(Program &program, RecordingPresenter &boxes)
{
    QDialog &window = program.form("DB_Read").window(&program.mainForm());
    window.show();
    Settle();
    Control<QLineEdit>(window, "txtblkNr").setText(QString::number(kBlock));
    Control<QLineEdit>(window, "txtAmount").setText(QString::number(kBytes));
    auto &read = Control<QAbstractButton>(window, "cmdDBRead");
    return [&read, &boxes] {
        const double time = TimedMilliseconds([&] { read.click(); });
        if (boxes.texts() != QStringList{QStringLiteral("OK")})
            Fail("the DB_Read press showed " + boxes.texts().join(u'|').toStdString());
        boxes.boxes.clear();
        return time;
    };
}

// Block 20, 1024 bytes, against the same call and the same text set into an emptied text box.
Figure DbReadPress(Program &program, k4::CommunicationLibrary &library, RecordingPresenter &boxes,
                   const PressRuns &runs)
{
    const auto ours = DbReadPresser(program, boxes);
    QDialog &window = program.form("DB_Read").window(&program.mainForm());
    auto &shown = Control<QPlainTextEdit>(window, "txtBuffer");
    ours();
    const QString text = shown.toPlainText();
    if (text.split(u' ', Qt::SkipEmptyParts).size() != kBytes)
        Fail("the DB_Read press did not show 1024 numbers");

    QDialog floorWindow;
    auto &floorEdit = FloorControl<QPlainTextEdit>(floorWindow, shown);
    floorEdit.setVerticalScrollBarPolicy(shown.verticalScrollBarPolicy());
    const auto floor = [&] {
        return TimedMilliseconds([&] {
            k4::DataBuffer buffer{};
            std::int32_t amount = kBytes, bufferLength = k4::DataBuffer::offered, spare = 0;
            if (library
                    .db_read_ex6(kBlock, kByteType, 0, &amount, &bufferLength, buffer.data(),
                                 &spare)
                    .code() != 0)
                Fail("the floor's db_read_ex6 failed");
            // Emptied first, as the dialog does: replacing a full text in place costs Qt more.
            floorEdit.clear();
            floorEdit.setPlainText(text);
        });
    };
    const auto [oursTime, floorTime] = WarmedAlternating(runs, ours, floor);
    window.hide();
    Settle();
    return {"press_db_read",
            "DB_READ_FRM press, 1024 bytes (success box)",
            oursTime,
            floorTime,
            "ms",
            Figure::Judged::Ratio,
            1.3};
}

// 409 entries, against the same call and the same lines added to a list in one step; then the
// hundredth press into the same list against the first.
void DiagBufPresses(Program &program, k4::CommunicationLibrary &library, RecordingPresenter &boxes,
                    const PressRuns &runs, std::vector<Figure> &figures,
                    std::vector<std::string> &notes)
{
    QDialog &window = program.form("DIAG_BUF").window(&program.mainForm());
    window.show();
    Settle();
    auto &read = Control<QAbstractButton>(window, "IDOK");
    auto &list = Control<QListWidget>(window, "lstDiagBuf");
    const auto ours = [&] {
        const int before = list.count();
        const double time = TimedMilliseconds([&] { read.click(); });
        if (list.count() != before + FullDiagnosticBuffer::kEntries || !boxes.boxes.empty())
            Fail("the DIAG_BUF press did not list 409 entries");
        return time;
    };
    ours();
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines.append(list.item(i)->text());

    QDialog floorWindow;
    auto &floorList = FloorControl<QListWidget>(floorWindow, list);
    floorList.setUniformItemSizes(list.uniformItemSizes());
    const auto floor = [&] {
        return TimedMilliseconds([&] {
            k4::DiagnosticBuffer buffer{};
            std::int32_t count = 0;
            if (library.read_diag_buf_ex6(buffer.offered, buffer.data(), &count).code() != 0)
                Fail("the floor's read_diag_buf_ex6 failed");
            floorList.addItems(lines);
        });
    };
    // Emptying the lists is not part of any press.
    const auto emptied = [](QListWidget &emptied) {
        emptied.clear();
        Settle();
    };
    for (int i = 0; i < runs.warmUps; ++i) {
        emptied(list);
        ours();
        emptied(floorList);
        floor();
    }

    if (runs.diagBuf) {
        const auto [oursTime, floorTime] = Alternating(
            runs.pairs,
            [&] {
                emptied(list);
                return ours();
            },
            [&] {
                emptied(floorList);
                return floor();
            });
        figures.push_back({"press_diag_buf", "DIAG_BUF_FRM press, 409 entries", oursTime, floorTime,
                           "ms", Figure::Judged::Ratio, 1.3});
    }

    if (runs.growth) {
        std::vector<double> oursFirst, oursLast, floorFirst, floorLast;
        for (int round = 0; round < runs.growthRounds; ++round) {
            emptied(list);
            emptied(floorList);
            std::vector<double> oursTimes, floorTimes;
            Alternate(
                kGrowthPresses, [&] { oursTimes.push_back(ours()); },
                [&] { floorTimes.push_back(floor()); });
            oursFirst.push_back(oursTimes.front());
            oursLast.push_back(oursTimes.back());
            floorFirst.push_back(floorTimes.front());
            floorLast.push_back(floorTimes.back());
        }
        figures.push_back({"growth_diag_buf", "DIAG_BUF_FRM 100th press (40,491 lines before)",
                           Median(oursLast), Median(oursFirst), "ms", Figure::Judged::Ratio, 1.2});
        char note[160];
        std::snprintf(note, sizeof note,
                      "the floor's own growth (its 100th press against its first): "
                      "%.3f ms / %.3f ms = %.3f",
                      Median(floorLast), Median(floorFirst),
                      Median(floorLast) / Median(floorFirst));
        notes.push_back(note);
    }
    emptied(list);
    window.hide();
    Settle();
}

// The same press in a second program whose library is wrapped in the call trace, as k4test
// --trace makes it, writing to a file; its floor is the press without the trace.
Figure TracedPress(Program &program, k4::CommunicationLibrary &library, RecordingPresenter &boxes,
                   const PressRuns &runs)
{
    QTemporaryDir folder;
    QString error;
    const auto file = k4::OpenTraceFile(folder.filePath(QStringLiteral("trace.jsonl")), error);
    if (!file)
        Fail(error.toStdString());
    k4::CallTrace trace(library, *file);
    Program traced(trace, boxes, k4::LibraryKind::Simulated);
    traced.mainForm().show();
    Settle();
    const auto ours = DbReadPresser(traced, boxes);
    const auto floor = DbReadPresser(program, boxes);
    const auto [oursTime, floorTime] = WarmedAlternating(runs, ours, floor);
    if (file->size() == 0)
        Fail("the traced press wrote no trace");
    return {"press_traced",
            "DB_READ_FRM press under --trace, against without",
            oursTime,
            floorTime,
            "ms",
            Figure::Judged::Ratio,
            1.05};
}

// The same press in a second program whose library runs in the library host, as k4test runs it
// by default; its floor is the press in the program whose library runs in this process.
Figure HostPress(const std::string &executableFolder, Program &program, RecordingPresenter &boxes,
                 const PressRuns &runs)
{
    RecordingPresenter hostBoxes;
    const auto hosted =
        LoadCommunicationLibrary(hostBoxes, ChooseLibrary(QString::fromStdString(executableFolder),
                                                          k4::LibraryKind::Simulated));
    if (!hosted)
        Fail("the library host did not load the simulator: " +
             hostBoxes.texts().join(u' ').toStdString());
    if (const k4::CallResult opened = OpenTestConnection(*hosted); opened.code() != 0)
        Fail("the simulator in the host refused the connection: " + std::to_string(opened.code()));
    Program inHost(*hosted, hostBoxes, k4::LibraryKind::Simulated);
    inHost.mainForm().show();
    Settle();
    const auto ours = DbReadPresser(inHost, hostBoxes);
    const auto floor = DbReadPresser(program, boxes);
    const auto [oursTime, floorTime] = WarmedAlternating(runs, ours, floor);
    return {"press_host", "DB_READ_FRM press through the library host, against in process",
            oursTime,     floorTime,
            "ms",         Figure::Judged::Ratio,
            1.05};
}

} // namespace

std::vector<Figure> MeasurePresses(const std::string &executableFolder, const PressRuns &runs,
                                   std::vector<std::string> &notes)
{
    RecordingPresenter boxes;
    // In this process: these figures set the dialogs against Qt alone.
    LibraryChoice choice =
        ChooseLibrary(QString::fromStdString(executableFolder), k4::LibraryKind::Simulated);
    choice.place = k4::LibraryPlace::InProcess;
    const auto loaded = LoadCommunicationLibrary(boxes, choice);
    if (!loaded)
        Fail("cannot load the simulator: " + boxes.texts().join(u' ').toStdString());
    FullDiagnosticBuffer library(*loaded);
    if (const k4::CallResult opened = OpenTestConnection(library); opened.code() != 0)
        Fail("the simulator refused the connection: " + std::to_string(opened.code()));

    Program program(library, boxes, k4::LibraryKind::Simulated);
    program.mainForm().show();
    Settle();
    std::vector<Figure> figures;
    if (runs.dbRead)
        figures.push_back(DbReadPress(program, library, boxes, runs));
    if (runs.diagBuf || runs.growth)
        DiagBufPresses(program, library, boxes, runs, figures, notes);
    if (runs.traced)
        figures.push_back(TracedPress(program, library, boxes, runs));
    if (runs.host)
        figures.push_back(HostPress(executableFolder, program, boxes, runs));
    return figures;
}

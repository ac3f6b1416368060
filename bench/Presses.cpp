#include "Presses.h"

#include "FullDiagnosticBuffer.h"

#include "Controls.h"

#include "LibraryBinding.h"
#include "OfferedBuffer.h"
#include "Program.h"
#include "RecordingPresenter.h"
#include "TestConnection.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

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

// The DB_Read dialog of a program, shown and filled in for block 20, 1024 bytes.
class DbReadDialog {
public:
    DbReadDialog(Program &program, RecordingPresenter &boxes)
        : m_window(program.form("DB_Read").window(&program.mainForm()))
        , m_boxes(boxes)
        , m_read(control<QAbstractButton>(m_window, "cmdDBRead"))
    {
        m_window.show();
        Settle();
        control<QLineEdit>(m_window, "txtblkNr").setText(QString::number(kBlock));
        control<QLineEdit>(m_window, "txtAmount").setText(QString::number(kBytes));
    }
    ~DbReadDialog()
    {
        m_window.hide();
        Settle();
    }
    DbReadDialog(const DbReadDialog &) = delete;
    DbReadDialog &operator=(const DbReadDialog &) = delete;

    // One press, timed, and its "OK" box checked.
    double press()
    {
        const double time = TimedMilliseconds([&] { m_read.click(); });
        if (m_boxes.texts() != QStringList{QStringLiteral("OK")})
            Fail("the DB_Read press showed " + m_boxes.texts().join(u'|').toStdString());
        m_boxes.boxes.clear();
        return time;
    }
    QPlainTextEdit &shown() { return control<QPlainTextEdit>(m_window, "txtBuffer"); }

private:
    QDialog &m_window;
    RecordingPresenter &m_boxes;
    QAbstractButton &m_read;
};

// Block 20, 1024 bytes, against the same call and the same text set into an emptied text box.
Figure DbReadPress(Program &program, CommunicationLibrary &library, RecordingPresenter &boxes,
                   const PressRuns &runs)
{
    DbReadDialog dialog(program, boxes);
    QPlainTextEdit &shown = dialog.shown();
    const auto ours = [&] {
        return dialog.press();
    };
    ours();
    const QString text = shown.toPlainText();
    if (text.split(u' ', Qt::SkipEmptyParts).size() != kBytes)
        Fail("the DB_Read press did not show 1024 numbers");

    QDialog floorWindow;
    auto &floorEdit = FloorControl<QPlainTextEdit>(floorWindow, shown);
    floorEdit.setVerticalScrollBarPolicy(shown.verticalScrollBarPolicy());
    const auto floor = [&] {
        return TimedMilliseconds([&] {
            DataBuffer buffer{};
            std::int32_t amount = kBytes, bufferLength = DataBuffer::offered, spare = 0;
            if (library
                    .db_read_ex6(kBlock, kByteType, 0, &amount, &bufferLength, buffer.data(),
                                 &spare)
                    .code != 0)
                Fail("the floor's db_read_ex6 failed");
            // Emptied first, as the dialog does: replacing a full text in place costs Qt more.
            floorEdit.clear();
            floorEdit.setPlainText(text);
        });
    };
    for (int i = 0; i < runs.warmUps; ++i) {
        ours();
        floor();
    }
    const auto [oursTime, floorTime] = Alternating(runs.pairs, ours, floor);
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
void DiagBufPresses(Program &program, CommunicationLibrary &library, RecordingPresenter &boxes,
                    const PressRuns &runs, std::vector<Figure> &figures,
                    std::vector<std::string> &notes)
{
    QDialog &window = program.form("DIAG_BUF").window(&program.mainForm());
    window.show();
    Settle();
    auto &read = control<QAbstractButton>(window, "IDOK");
    auto &list = control<QListWidget>(window, "lstDiagBuf");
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
            DiagnosticBuffer buffer{};
            std::int32_t count = 0;
            if (library.read_diag_buf_ex6(buffer.offered, buffer.data(), &count).code != 0)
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

// The same DB_Read press in a program whose library runs in the library host, against one whose
// library runs in this process.
Figure HostPress(const std::string &executableFolder, Program &inProcess,
                 RecordingPresenter &inProcessBoxes, const PressRuns &runs)
{
    RecordingPresenter boxes;
    const auto hosted = LoadCommunicationLibrary(
        boxes, ChooseLibrary(QString::fromStdString(executableFolder), ControllerKind::Simulated));
    if (!hosted)
        Fail("the library host did not load the simulator: " +
             boxes.texts().join(u' ').toStdString());
    if (const CallResult opened = OpenTestConnection(*hosted); opened.code != 0)
        Fail("the simulator in the host refused the connection: " + std::to_string(opened.code));
    Program program(*hosted, boxes, ControllerKind::Simulated);
    program.mainForm().show();
    Settle();
    DbReadDialog host(program, boxes);
    DbReadDialog local(inProcess, inProcessBoxes);
    const auto ours = [&] {
        return host.press();
    };
    const auto floor = [&] {
        return local.press();
    };
    for (int i = 0; i < runs.warmUps; ++i) {
        ours();
        floor();
    }
    const auto [oursTime, floorTime] = Alternating(runs.pairs, ours, floor);
    return {"press_host", "DB_READ_FRM press through the library host against in process",
            oursTime,     floorTime,
            "ms",         Figure::Judged::Ratio,
            1.1};
}

} // namespace

std::vector<Figure> MeasurePresses(const std::string &executableFolder, const PressRuns &runs,
                                   std::vector<std::string> &notes)
{
    RecordingPresenter boxes;
    // In this process: these figures set the dialogs against Qt alone.
    LibraryChoice choice =
        ChooseLibrary(QString::fromStdString(executableFolder), ControllerKind::Simulated);
    choice.place = LibraryPlace::InProcess;
    const auto loaded = LoadCommunicationLibrary(boxes, choice);
    if (!loaded)
        Fail("cannot load the simulator: " + boxes.texts().join(u' ').toStdString());
    FullDiagnosticBuffer library(*loaded);
    if (const CallResult opened = OpenTestConnection(library); opened.code != 0)
        Fail("the simulator refused the connection: " + std::to_string(opened.code));

    Program program(library, boxes, ControllerKind::Simulated);
    program.mainForm().show();
    Settle();
    std::vector<Figure> figures;
    if (runs.dbRead)
        figures.push_back(DbReadPress(program, library, boxes, runs));
    if (runs.diagBuf || runs.growth)
        DiagBufPresses(program, library, boxes, runs, figures, notes);
    if (runs.host)
        figures.push_back(HostPress(executableFolder, program, boxes, runs));
    return figures;
}

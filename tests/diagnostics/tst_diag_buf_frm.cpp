/*
 * Drives the DIAG_BUF_FRM dialog with scripted answers and checks how 20-byte entries become lines
 * of fixed width, and how many of them a read adds. The helpers build both sides: Entry and
 * NumberedEntries make the bytes for read_diag_buf_ex6, Line makes the text expected in the list.
 * Two limits meet in these tests: an entry that the count only partly covers still gives a line,
 * but one that does not fit whole into the 8191 bytes offered gives none. Each test builds its own
 * bench and form and scripts the library before it presses IDOK. The last test reads from a
 * SimulatorBench and checks only the shape of the lines.
 */
#include "DIAG_BUF_FRM.h"
#include "SimulatorBench.h"
#include "TestBench.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

QStringList LinesOf(const QListWidget &list)
{
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines.append(list.item(row)->text());
    return lines;
}

using Bytes = std::vector<std::uint8_t>;

// One entry: the two ID bytes, the ten information bytes and the eight time stamp bytes.
Bytes Entry(Bytes id, Bytes info, Bytes stamp)
{
    Bytes bytes = id;
    bytes.insert(bytes.end(), info.begin(), info.end());
    bytes.insert(bytes.end(), stamp.begin(), stamp.end());
    // The parts must be 2, 10 and 8 bytes long; a wrong length would shift each entry that follows
    // in a longer buffer. The check is there only in builds with Qt's assertions on.
    Q_ASSERT(bytes.size() == 20);
    return bytes;
}

const Bytes kInfo{10, 0, 0, 0, 0, 0, 0, 0, 0, 200};
const Bytes kStamp{1, 2, 3, 4, 5, 6, 7, 8};
// The ten values take 22 characters and the 17 spaces fill the column to 39, the width of ten
// three-digit values with nine spaces between them.
const QString kInfoText = QStringLiteral("10 0 0 0 0 0 0 0 0 200") + QString(17, u' ');
const QString kStampText = QStringLiteral("1 2 3 4 5 6 7 8");

// Pads nothing itself: the caller passes the ID filled up to 5 characters, the information to 39
// and the time stamp at 15. With the fixed texts of 11, 14 and 14 characters this makes 98.
QString Line(const QString &id, const QString &info, const QString &stamp)
{
    return QStringLiteral("EventID: 0x") + id + QStringLiteral("   EventInfo: ") + info +
           QStringLiteral("   Timestamp: ") + stamp;
}

// A full buffer whose entry k carries k as its ID.
Bytes NumberedEntries(int entries)
{
    Bytes bytes;
    for (int k = 0; k < entries; ++k) {
        // The high byte goes first, unlike in the data block directory. Entry 408, for example,
        // gets the ID bytes 1, 152, which is 0x198.
        Bytes one = Entry({std::uint8_t(k >> 8), std::uint8_t(k & 0xFF)}, kInfo, kStamp);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

} // namespace

class DiagBufTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAsTheOperatorSeesIt();
    void lineOfAnEntry_data();
    void lineOfAnEntry();
    void entriesWithinTheCountAndTheBuffer_data();
    void entriesWithinTheCountAndTheBuffer();
    void partialLastEntryReadsZeroes();
    void readPassesTheOfferedLengthAndAZeroCount();
    void readsAppendAndAFailedReadAddsNothing();
    void listsTheSimulatorsDiagnosticBuffer();
};

void DiagBufTest::windowAsTheOperatorSeesIt()
{
    TestBench bench;
    DIAG_BUF_FRM form(bench.services);
    QDialog &window = bench.show(form);
    QCOMPARE(window.objectName(), QStringLiteral("DIAG_BUF_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Read DIAG-Buffer"));
    QCOMPARE(window.size(), QSize(535, 204));
    auto &list = Control<QListWidget>(window, "lstDiagBuf");
    QCOMPARE(list.count(), 0);
    QVERIFY(!list.isSortingEnabled());
    // Uniform item sizes keep an ever-growing list fast: without them every read lays out
    // all earlier lines again.
    QVERIFY(list.uniformItemSizes());
    QCOMPARE(Control<QPushButton>(window, "IDOK").text(), QStringLiteral("lesen/read"));
    QVERIFY(Control<QPushButton>(window, "IDOK").isDefault());
    QCOMPARE(Control<QPushButton>(window, "IDCANCEL").text(), QStringLiteral("zurück/cancel"));
    QVERIFY(bench.library.calls.empty());

    // Enter in the list presses the read button.
    list.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(bench.library.calls.size(), std::size_t(1));
}

// Each row: one entry that the library hands back, and its line, written out column by column.
void DiagBufTest::lineOfAnEntry_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QString>("expected");

    // 67 is 0x43, so the bytes 67, 2 read as 0x4302. One space fills the ID column to five
    // characters.
    QTest::newRow("ID 67 2") << Entry({67, 2}, kInfo, kStamp)
                             << Line("4302 ", kInfoText, kStampText);
    QTest::newRow("ID 0 1") << Entry({0, 1}, kInfo, kStamp) << Line("1    ", kInfoText, kStampText);
    QTest::newRow("ID 0 0") << Entry({0, 0}, kInfo, kStamp) << Line("0    ", kInfoText, kStampText);
    QTest::newRow("ID 255 255") << Entry({255, 255}, kInfo, kStamp)
                                << Line("FFFF ", kInfoText, kStampText);
    // 10, 171 is 0x0AAB: the leading zero is dropped, and the column is filled with spaces on the
    // right.
    QTest::newRow("ID 10 171 in upper case")
        << Entry({10, 171}, kInfo, kStamp) << Line("AAB  ", kInfoText, kStampText);
    QTest::newRow("information all 255")
        << Entry({0, 1}, Bytes(10, 255), kStamp)
        << Line("1    ", "255 255 255 255 255 255 255 255 255 255", kStampText);
    QTest::newRow("information 1 to 10")
        << Entry({0, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, kStamp)
        << Line("1    ", "1 2 3 4 5 6 7 8 9 10" + QString(19, u' '), kStampText);
    // The eight values would take 19 characters. The first 15 end exactly after 21, so the last
    // two bytes, 0 and 4, do not show.
    QTest::newRow("time stamp cut to 15") << Entry({0, 1}, kInfo, {32, 5, 18, 9, 48, 21, 0, 4})
                                          << Line("1    ", kInfoText, "32 5 18 9 48 21");
    // Four values of three digits and three spaces make 15 characters, so the other four bytes are
    // lost.
    QTest::newRow("time stamp all 255 cut to 15")
        << Entry({0, 1}, kInfo, Bytes(8, 255)) << Line("1    ", kInfoText, "255 255 255 255");
    QTest::newRow("all zero") << Bytes(20, 0)
                              << Line("0    ", "0 0 0 0 0 0 0 0 0 0" + QString(20, u' '),
                                      "0 0 0 0 0 0 0 0");
}

void DiagBufTest::lineOfAnEntry()
{
    QFETCH(Bytes, bytes);
    QFETCH(QString, expected);

    TestBench bench;
    DIAG_BUF_FRM form(bench.services);
    QDialog &window = bench.show(form);
    bench.library.script("read_diag_buf_ex6", {{0, bytes, 20}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(bench.presenter.boxes.empty());
    QCOMPARE(LinesOf(Control<QListWidget>(window, "lstDiagBuf")), QStringList{expected});
    // Checks the table itself: a row whose columns were padded wrongly would stand out here,
    // whatever the dialog shows.
    QCOMPARE(expected.size(), 98);
}

// Each row: the count that the library reports over a buffer of full entries, and the number of
// lines that the read adds.
void DiagBufTest::entriesWithinTheCountAndTheBuffer_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lineCount");

    QTest::newRow("count 0") << 0 << 0;
    QTest::newRow("count 1: one partial entry") << 1 << 1;
    QTest::newRow("count 20") << 20 << 1;
    // The number of entries is rounded up: 30 bytes are one whole entry and half of a second, so
    // two lines.
    QTest::newRow("count 30") << 30 << 2;
    QTest::newRow("count 8180: 409 entries") << 8180 << 409;
    QTest::newRow("count 8191") << 8191 << 409;
    // 8192 / 20 rounds up to 410, but the 410th entry would end at byte 8200, past the 8191
    // offered. The last 11 bytes of the buffer are therefore never shown.
    QTest::newRow("count 8192") << 8192 << 409;
    QTest::newRow("count 100000") << 100000 << 409;
    QTest::newRow("largest count") << std::numeric_limits<std::int32_t>::max() << 409;
    // A negative count must be caught before it is rounded or taken as unsigned, where it would
    // look like a full buffer.
    QTest::newRow("count -1") << -1 << 0;
    QTest::newRow("most negative count") << std::numeric_limits<std::int32_t>::min() << 0;
}

void DiagBufTest::entriesWithinTheCountAndTheBuffer()
{
    QFETCH(int, count);
    QFETCH(int, lineCount);

    TestBench bench;
    DIAG_BUF_FRM form(bench.services);
    QDialog &window = bench.show(form);
    // 410 entries are 8200 bytes, more than the dialog offers, so each line that a count in the
    // table can produce has a numbered entry behind it.
    bench.library.script("read_diag_buf_ex6", {{0, NumberedEntries(410), count}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(bench.presenter.boxes.empty());
    const QStringList lines = LinesOf(Control<QListWidget>(window, "lstDiagBuf"));
    QCOMPARE(lines.size(), lineCount);
    for (int k = 0; k < lines.size(); ++k) {
        QCOMPARE(lines[k].size(), 98);
        QVERIFY(lines[k].startsWith(QStringLiteral("EventID: 0x") +
                                    QString::number(k, 16).toUpper() + u' '));
    }
}

void DiagBufTest::partialLastEntryReadsZeroes()
{
    TestBench bench;
    DIAG_BUF_FRM form(bench.services);
    QDialog &window = bench.show(form);
    Bytes bytes = Entry({67, 2}, kInfo, kStamp);
    const Bytes partial{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    bytes.insert(bytes.end(), partial.begin(), partial.end());
    // The count ends in the middle of the second entry. Its bytes 1, 2 become the ID 0x102 and the
    // other eight start the information; the two values still missing there and the whole time
    // stamp come from the zeroed buffer.
    bench.library.script("read_diag_buf_ex6", {{0, bytes, 30}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QCOMPARE(LinesOf(Control<QListWidget>(window, "lstDiagBuf")),
             (QStringList{
                 Line("4302 ", kInfoText, kStampText),
                 Line("102  ", "3 4 5 6 7 8 9 10 0 0" + QString(19, u' '), "0 0 0 0 0 0 0 0")}));
}

void DiagBufTest::readPassesTheOfferedLengthAndAZeroCount()
{
    TestBench bench;
    DIAG_BUF_FRM form(bench.services);
    QDialog &window = bench.show(form);
    bench.library.script("read_diag_buf_ex6", {{0, NumberedEntries(409), 8180}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));
    Operator::Click(Control<QPushButton>(window, "IDOK"));

    const auto calls = bench.library.callsOf("read_diag_buf_ex6");
    QCOMPARE(calls.size(), std::size_t(2));
    // The second buffer is fresh: nothing of the first read is left in it.
    for (const RecordedCall &call : calls) {
        // The length offered is 8191, not a multiple of 20, and the count goes in as 0.
        QCOMPARE(call.values, (std::vector<std::int64_t>{8191, 0}));
        QCOMPARE(call.bytes, Bytes(8191, 0));
    }
}

void DiagBufTest::readsAppendAndAFailedReadAddsNothing()
{
    TestBench bench;
    DIAG_BUF_FRM form(bench.services);
    QDialog &window = bench.show(form);
    auto &list = Control<QListWidget>(window, "lstDiagBuf");
    bench.presenter.snapshot = [&] {
        return QString::number(list.count());
    };
    // The middle answer fails although its entry and count are valid, so the code alone must
    // decide. The third shows that a read after a failure appends as usual.
    bench.library.script("read_diag_buf_ex6", {{0, Entry({67, 2}, kInfo, kStamp), 20},
                                               {-1, Entry({0, 1}, kInfo, kStamp), 20},
                                               {0, Entry({255, 255}, kInfo, kStamp), 20}});
    bench.library.script("GetErrorMessage_ex6", {{0, {'n', 'o'}, {}}});

    for (int press = 0; press < 3; ++press)
        Operator::Click(Control<QPushButton>(window, "IDOK"));

    QCOMPARE(LinesOf(list), (QStringList{Line("4302 ", kInfoText, kStampText),
                                         Line("FFFF ", kInfoText, kStampText)}));
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    // The code -1 is shown as its 32 bits without a sign, hence eight digits F.
    QCOMPARE(bench.presenter.boxes.front().title, QStringLiteral("0xFFFFFFFF"));
    QCOMPARE(bench.presenter.boxes.front().text, QStringLiteral("no"));
    // The snapshot is the number of lines at the time of the report: the first read's line is
    // there, and the failed read has added none.
    QCOMPARE(bench.presenter.boxes.front().snapshot, QStringLiteral("1"));

    // Hidden and shown again, the list keeps its lines.
    Operator::Click(Control<QPushButton>(window, "IDCANCEL"));
    QVERIFY(!window.isVisible());
    // The same address means that the window was hidden and not built anew; the reference to its
    // list depends on that.
    QCOMPARE(&bench.show(form), &window);
    QCOMPARE(list.count(), 2);
}

void DiagBufTest::listsTheSimulatorsDiagnosticBuffer()
{
    SimulatorBench simulator;
    K4_REQUIRE_CONNECTION(simulator);
    DIAG_BUF_FRM form(simulator.services());
    QDialog &window = form.window();
    window.show();

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(simulator.presenter.boxes.empty());
    const QStringList lines = LinesOf(Control<QListWidget>(window, "lstDiagBuf"));
    QVERIFY(!lines.isEmpty());
    // One read cannot add more, as 409 * 20 = 8180 is the last whole entry's end within 8191
    // bytes.
    QVERIFY(lines.size() <= 409);
    for (const QString &text : lines) {
        QCOMPARE(text.size(), 98);
        QVERIFY(text.startsWith(QStringLiteral("EventID: 0x")));
    }
}

QTEST_MAIN(DiagBufTest)
#include "tst_diag_buf_frm.moc"

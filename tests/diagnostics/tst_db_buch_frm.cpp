/*
 * Drives the DB_BUCH_FRM dialog as an operator would and checks the block numbers that it lists. A
 * scripted test opens the window through a TestBench, queues answers for db_buch_ex6 (code, bytes,
 * count), presses IDOK and then looks at the list, the recorded calls or the message boxes. The
 * answers must be queued before the press, because the press makes the library call. Each test
 * function builds its own bench and form, so no lines carry over between tests or data rows. The
 * last test reads through a SimulatorBench instead and checks only the form of the lines.
 */
#include "DB_BUCH_FRM.h"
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

// 1024 bytes whose entry k holds the block number k + 1 (low byte first).
std::vector<std::uint8_t> FullDirectory()
{
    std::vector<std::uint8_t> bytes;
    // 512 numbers of two bytes fill the 1024 bytes exactly. From 256 on the high byte matters: 256
    // is stored as 0, 1 and 512 as 0, 2.
    for (int number = 1; number <= 512; ++number) {
        bytes.push_back(std::uint8_t(number & 0xFF));
        bytes.push_back(std::uint8_t(number >> 8));
    }
    return bytes;
}

} // namespace

class DbBuchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowAsTheOperatorSeesIt();
    void readAppendsOneLinePerWholeEntry_data();
    void readAppendsOneLinePerWholeEntry();
    void readPassesTheOfferedLengthAndAZeroCount();
    void readsAppendBelowTheEarlierOnes();
    void failedReadReportsAndAddsNothing();
    void listsTheSimulatorsDataBlocks();
};

void DbBuchTest::windowAsTheOperatorSeesIt()
{
    TestBench bench;
    DB_BUCH_FRM form(bench.services);
    QDialog &window = bench.show(form);
    QCOMPARE(window.objectName(), QStringLiteral("DB_BUCH_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("DB Buch"));
    QCOMPARE(window.size(), QSize(209, 285));
    auto &list = Control<QListWidget>(window, "ID_DBBUCH_LIST");
    QCOMPARE(list.count(), 0);
    // Sorting would mix a later read into the earlier lines, and by text it would put "17" before
    // "5".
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

// Each row: the count and the bytes that the library leaves, and the lines that the read adds.
void DbBuchTest::readAppendsOneLinePerWholeEntry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<std::vector<std::uint8_t>>("bytes");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("lastLines");

    const std::vector<std::uint8_t> six{1, 0, 17, 0, 0, 1};
    const int maximum = std::numeric_limits<std::int32_t>::max();
    QTest::newRow("count 0") << 0 << six << 0 << QStringList{};
    QTest::newRow("three entries, low byte first")
        << 6 << six << 3 << QStringList{"1", "17", "256"};
    // The bytes 0, 128 give 128 * 256 = 32768; read as a signed 16-bit value they would show as
    // -32768, and 255, 255 as -1.
    QTest::newRow("high byte of 128 and more, unsigned")
        << 6 << std::vector<std::uint8_t>{0, 128, 255, 127, 255, 255} << 3
        << QStringList{"32768", "32767", "65535"};
    // The count is in bytes: 5 covers the pairs 1, 0 and 17, 0 and half of the third, which gives
    // no line although its other byte is in the buffer.
    QTest::newRow("odd count drops the half entry") << 5 << six << 2 << QStringList{"1", "17"};
    QTest::newRow("count 1") << 1 << six << 0 << QStringList{};
    QTest::newRow("negative count") << -2 << six << 0 << QStringList{};
    QTest::newRow("most negative count")
        << std::numeric_limits<std::int32_t>::min() << six << 0 << QStringList{};
    QTest::newRow("count 1024: 512 lines")
        << 1024 << FullDirectory() << 512 << QStringList{"511", "512"};
    QTest::newRow("count 1025 stops at the bytes offered")
        << 1025 << FullDirectory() << 512 << QStringList{"511", "512"};
    // 1026 / 2 asks for 513 entries, one more than 1024 bytes hold, so here the buffer sets the
    // limit. At 1025 dropping the half entry already gives 512.
    QTest::newRow("count 1026") << 1026 << FullDirectory() << 512 << QStringList{"512"};
    QTest::newRow("largest count") << maximum << FullDirectory() << 512 << QStringList{"512"};
    // The count is cut to the 1024 bytes of the buffer. The answer writes none of them, so the
    // zeros that the buffer was passed with come out as lines.
    QTest::newRow("large count, nothing written: zero entries")
        << 2048 << std::vector<std::uint8_t>{} << 512 << QStringList{"0", "0"};
}

void DbBuchTest::readAppendsOneLinePerWholeEntry()
{
    QFETCH(int, count);
    QFETCH(std::vector<std::uint8_t>, bytes);
    QFETCH(int, lineCount);
    QFETCH(QStringList, lastLines);

    TestBench bench;
    DB_BUCH_FRM form(bench.services);
    QDialog &window = bench.show(form);
    auto &list = Control<QListWidget>(window, "ID_DBBUCH_LIST");
    bench.library.script("db_buch_ex6", {{0, bytes, count}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(bench.presenter.boxes.empty());
    const QStringList lines = LinesOf(list);
    // A wrong number of lines ends the test here, which keeps the start position given to mid()
    // below from going negative.
    QCOMPARE(lines.size(), lineCount);
    QCOMPARE(lines.mid(lines.size() - lastLines.size()), lastLines);
    if (lineCount == 512)
        QCOMPARE(lines.first(), bytes.empty() ? QStringLiteral("0") : QStringLiteral("1"));
}

void DbBuchTest::readPassesTheOfferedLengthAndAZeroCount()
{
    TestBench bench;
    DB_BUCH_FRM form(bench.services);
    QDialog &window = bench.show(form);
    bench.library.script("db_buch_ex6", {{0, FullDirectory(), 1024}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));
    Operator::Click(Control<QPushButton>(window, "IDOK"));

    const auto calls = bench.library.callsOf("db_buch_ex6");
    QCOMPARE(calls.size(), std::size_t(2));
    // The second buffer is fresh: nothing of the first read is left in it.
    for (const RecordedCall &call : calls) {
        QCOMPARE(call.values, (std::vector<std::int64_t>{1024, 0}));
        // The first call must show zeros too, although its answer fills the buffer: the record
        // holds the bytes as they were passed in, before the answer was written.
        QCOMPARE(call.bytes, std::vector<std::uint8_t>(1024, 0));
    }
}

void DbBuchTest::readsAppendBelowTheEarlierOnes()
{
    TestBench bench;
    DB_BUCH_FRM form(bench.services);
    QDialog &window = bench.show(form);
    auto &list = Control<QListWidget>(window, "ID_DBBUCH_LIST");
    // Each press takes the next answer. The middle one has a count of 0, so 5 must follow directly
    // on 17.
    bench.library.script("db_buch_ex6", {{0, {1, 0, 17, 0}, 4}, {0, {}, 0}, {0, {5, 0}, 2}});

    for (int press = 0; press < 3; ++press)
        Operator::Click(Control<QPushButton>(window, "IDOK"));
    QCOMPARE(LinesOf(list), (QStringList{"1", "17", "5"}));

    // Hidden and shown again, the list keeps its lines.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(&bench.show(form), &window);
    QCOMPARE(LinesOf(list), (QStringList{"1", "17", "5"}));
}

void DbBuchTest::failedReadReportsAndAddsNothing()
{
    TestBench bench;
    DB_BUCH_FRM form(bench.services);
    QDialog &window = bench.show(form);
    auto &list = Control<QListWidget>(window, "ID_DBBUCH_LIST");
    bench.presenter.snapshot = [&] {
        return LinesOf(list).join(u',');
    };
    // The failing answer carries a well-formed entry, 4, with a count of 2, so only its code can
    // keep it out of the list.
    bench.library.script("db_buch_ex6", {{0, {3, 0}, 2}, {28720, {4, 0}, 2}});
    bench.library.script("GetErrorMessage_ex6", {{0, {'n', 'o'}, {}}});

    Operator::Click(Control<QPushButton>(window, "IDOK"));
    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QCOMPARE(LinesOf(list), QStringList{"3"});
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    // The title is the code in hexadecimal: 28720 = 7 * 4096 + 48, which is 0x7030.
    QCOMPARE(bench.presenter.boxes.front().title, QStringLiteral("0x7030"));
    QCOMPARE(bench.presenter.boxes.front().text, QStringLiteral("no"));
    QCOMPARE(bench.presenter.boxes.front().snapshot, QStringLiteral("3"));
}

void DbBuchTest::listsTheSimulatorsDataBlocks()
{
    SimulatorBench simulator;
    K4_REQUIRE_CONNECTION(simulator);
    DB_BUCH_FRM form(simulator.services());
    QDialog &window = form.window();
    window.show();

    Operator::Click(Control<QPushButton>(window, "IDOK"));

    QVERIFY(simulator.presenter.boxes.empty());
    const QStringList lines = LinesOf(Control<QListWidget>(window, "ID_DBBUCH_LIST"));
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        bool number = false;
        const int block = line.toInt(&number);
        // Converting the number back and comparing it with the line rejects texts that toInt()
        // accepts but that are not plain numbers, such as "+7" or "007".
        QVERIFY2(number && block >= 0 && block <= 65535 && QString::number(block) == line,
                 qPrintable(line));
    }
}

QTEST_MAIN(DbBuchTest)
#include "tst_db_buch_frm.moc"

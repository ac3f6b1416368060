/*
 * Drives the block statistics dialog through its controls and compares what it shows with screens
 * computed from the bytes the library delivered. Most tests script the replies of a recording
 * fake, press read, Next and Prev, and then check the screen, the recorded calls and the message
 * boxes. Expected screens are built from the same byte vectors, apart from the dialog's own code.
 * One table test calls the record routines directly at the limits of a buffer, and the last test
 * browses real answers from a simulator. The dialog keeps buffer and position between presses, so
 * the order of scripted replies and presses matters in each test.
 */
#include "BST_STAT_FRM.h"
#include "SimulatorBench.h"
#include "StatRecord.h"
#include "TestBench.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

// Bytes per record. A buffer of 2048 bytes holds 21 whole records (2016 bytes) and the first 32
// bytes of a 22nd.
constexpr int kRecord = 96;

// The block statistics dialog, open, with its controls at hand.
struct StatDialog {
    explicit StatDialog(Services services)
        : form(services)
    {
        open();
    }

    BST_STAT_FRM form;
    // Set by open(), which the constructor runs once the form exists. The accessors below
    // dereference it on each call, so after reopen() they find their controls in the window shown
    // last.
    QDialog *window = nullptr;

    void open() { window = &ShowActive(form); }
    void reopen()
    {
        Operator::CloseWindow(*window);
        open();
    }
    // The controls are looked up by object name. These names, including the spelling "cmpPrev",
    // are therefore part of what the tests hold fixed.
    QComboBox &type() { return Control<QComboBox>(*window, "ComboBlkTyp"); }
    QLabel &number() { return Control<QLabel>(*window, "lblBstNr"); }
    QPlainTextEdit &bytes() { return Control<QPlainTextEdit>(*window, "txtBuffer"); }
    void read() { Operator::Click(Control<QPushButton>(*window, "cmdRead")); }
    void next() { Operator::Click(Control<QPushButton>(*window, "cmdNext")); }
    void previous() { Operator::Click(Control<QPushButton>(*window, "cmpPrev")); }
    // N for Next, P for Prev, R for a read.
    void act(const QString &actions)
    {
        for (QChar action : actions) {
            if (action == u'N')
                next();
            else if (action == u'P')
                previous();
            else
                read();
        }
    }
    // Label and box as the operator sees them.
    QString screen() { return number().text() + u'|' + bytes().toPlainText(); }
};

// The dialog against the recording fake.
struct FakeStatDialog {
    // Must stay declared before the dialog, because members are initialised in this order and the
    // dialog is built from the bench's services.
    TestBench bench;
    StatDialog dialog{bench.services};

    FakeStatDialog()
    {
        // Lets a message box be recorded together with the screen behind it. The lambda captures
        // this, so the object must stay where it was constructed.
        bench.presenter.snapshot = [this] {
            return dialog.screen();
        };
    }
    std::vector<RecordedCall> reads() const { return bench.library.callsOf("bst_read_stat_ex6"); }
    // Queues one reply for the next unanswered read, so calling it twice scripts two reads in
    // order. With no bytes given, the fake leaves the dialog's buffer as it was.
    void answer(std::int32_t result, std::vector<std::uint8_t> bytes = {})
    {
        bench.library.script("bst_read_stat_ex6", {{result, std::move(bytes), std::nullopt}});
    }
};

// The 2048 bytes of a library that wrote one record per block number, then zeros. The other
// bytes of each record differ from record to record and from salt to salt, so that a record
// shown from the wrong place shows.
std::vector<std::uint8_t> Records(const std::vector<int> &blockNumbers, int salt = 0)
{
    std::vector<std::uint8_t> bytes(2048, 0);
    for (std::size_t i = 0; i < blockNumbers.size(); ++i) {
        const std::size_t at = i * kRecord;
        // The fill runs from 1 to 251 and is never 0, so a zero in a record can only come from its
        // block number. 251 is no divisor of the record size, so neighbouring records differ: byte
        // 0 of record 0 is 1, of record 1 it is 97.
        for (std::size_t k = 0; k < kRecord; ++k)
            bytes[at + k] = std::uint8_t((at + k + std::size_t(salt)) % 251 + 1);
        // The block number is stored low byte first at offsets 2 and 3. For 300 these are 44 and
        // 1, as 1 * 256 + 44 = 300.
        bytes[at + 2] = std::uint8_t(blockNumbers[i] & 0xFF);
        bytes[at + 3] = std::uint8_t(blockNumbers[i] >> 8);
    }
    return bytes;
}

// What the screen must show for the record at index of a buffer that holds bytes from byte 0
// (and zeros after them): a blank and the block number, a blank before each of the 96 bytes.
QString ScreenOf(const std::vector<std::uint8_t> &bytes, int index)
{
    // Reading past the vector yields 0, which the record at index 21 needs: it starts at 2016 and
    // ends beyond 2048.
    const auto byteAt = [&](std::size_t i) -> int {
        return i < bytes.size() ? bytes[i] : 0;
    };
    const std::size_t at = std::size_t(index) * kRecord;
    QString text;
    for (std::size_t k = 0; k < kRecord; ++k)
        text += u' ' + QString::number(byteAt(at + k));
    return u' ' + QString::number(byteAt(at + 3) * 256 + byteAt(at + 2)) + u'|' + text;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class BstStatFrmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHoldsItsControlsInitialised();
    void readSendsTheTypeCodeAndTheBufferAsItStands_data();
    void readSendsTheTypeCodeAndTheBufferAsItStands();
    void firstReadShowsTheFirstRecord_data();
    void firstReadShowsTheFirstRecord();
    void nextAndPrevBrowseTheRecords_data();
    void nextAndPrevBrowseTheRecords();
    void beforeTheFirstReadNextAndPrevDoNothing();
    void readAgainShowsThePositionReachedInTheNewData_data();
    void readAgainShowsThePositionReachedInTheNewData();
    void failedReadLeavesScreenAndPosition();
    void failedFirstReadStillLetsNextLookAtTheBuffer();
    void nextNeverPassesTheBytesOffered();
    void closeBoxKeepsTheStatisticsButStartsAtTheFirstRecord();
    void recordRoutinesStayInsideTheBuffer_data();
    void recordRoutinesStayInsideTheBuffer();
    void simulatorStatisticsAreBrowsed();
};

void BstStatFrmTest::windowHoldsItsControlsInitialised()
{
    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    QDialog &window = *dialog.window;
    QCOMPARE(window.objectName(), QStringLiteral("BST_STAT_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Baustein Stats"));
    QCOMPARE(window.size(), QSize(362, 356));
    QCOMPARE(window.geometry().topLeft(), QPoint(333, 253));

    QLabel &typeLabel = Control<QLabel>(window, "Label3");
    QCOMPARE(typeLabel.text(), QStringLiteral("Bausteintyp:"));
    QCOMPARE(typeLabel.buddy(), &dialog.type());
    QCOMPARE(Control<QLabel>(window, "Label1").text(), QStringLiteral("Baustein Nr:"));
    QLabel &number = dialog.number();
    QCOMPARE(number.text(), QString());
    QVERIFY(number.frameShape() == QFrame::Box || number.frameShape() == QFrame::Panel);
    QCOMPARE(number.frameShadow(), QFrame::Plain);

    QComboBox &type = dialog.type();
    QVERIFY(type.isEditable());
    QCOMPARE(type.count(), 3);
    QCOMPARE(type.itemText(0), QStringLiteral("DB"));
    QCOMPARE(type.itemText(1), QStringLiteral("FB"));
    QCOMPARE(type.itemText(2), QStringLiteral("FC"));
    QCOMPARE(type.currentText(), QString());

    const struct {
        const char *name, *caption;
    } buttons[] = {{"cmdRead", "lesen/read"}, {"cmpPrev", "Prev"}, {"cmdNext", "Next"}};
    for (const auto &button : buttons)
        QCOMPARE(Control<QPushButton>(window, button.name).text(),
                 QString::fromLatin1(button.caption));
    QVERIFY(Control<QPushButton>(window, "cmdRead").isDefault());
    QCOMPARE(dialog.bytes().toPlainText(), QString());
    QCOMPARE(dialog.bytes().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The expected tab order, starting at the type box.
    const char *const order[] = {"ComboBlkTyp", "cmdRead", "cmpPrev", "cmdNext", "txtBuffer"};
    QWidget *at = &Control<QWidget>(window, order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        at = at->nextInFocusChain();
        // The focus chain also holds widgets that Tab does not stop at. Labels accept no focus,
        // and the line edit inside the editable combo box passes its focus on by proxy, so both
        // kinds are stepped over before the name is compared.
        while (at->focusPolicy() == Qt::NoFocus || at->focusProxy())
            at = at->nextInFocusChain();
        QCOMPARE(at->objectName(), QString::fromLatin1(order[i]));
    }
    // Opening the window alone must not call the library.
    QVERIFY(fake.bench.library.calls.empty());
}

void BstStatFrmTest::readSendsTheTypeCodeAndTheBufferAsItStands_data()
{
    // Column names and types must match the QFETCH lines of the test exactly, or the fetch fails
    // at run time.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<int>("code");

    QTest::newRow("no type chosen") << "none"
                                    << "" << 0;
    QTest::newRow("DB chosen") << "choose"
                               << "DB" << 10;
    QTest::newRow("FB chosen") << "choose"
                               << "FB" << 14;
    QTest::newRow("FC typed") << "type"
                              << "FC" << 12;
    // The type text is compared with case: only the exact capitals give a code, and other text is
    // sent as 0, just like an empty box.
    QTest::newRow("fc typed") << "type"
                              << "fc" << 0;
    QTest::newRow("dB typed") << "type"
                              << "dB" << 0;
}

void BstStatFrmTest::readSendsTheTypeCodeAndTheBufferAsItStands()
{
    QFETCH(QString, entry);
    QFETCH(QString, typeText);
    QFETCH(int, code);

    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    // The entry "none" matches neither branch, so the box stays as the dialog opened it.
    if (entry == u"choose")
        Operator::Choose(dialog.type(), typeText);
    else if (entry == u"type")
        Operator::Type(dialog.type(), typeText);
    // The first read leaves a few bytes; the buffer is never cleared, so the second offers them.
    const std::vector<std::uint8_t> left = Records({7, 8});
    // Only the first 192 bytes are delivered. The other 1856 keep the zeros they started with,
    // which is why the second read must offer exactly the whole vector.
    fake.answer(0, std::vector<std::uint8_t>(left.begin(), left.begin() + 2 * kRecord));
    dialog.read();
    dialog.read();

    QCOMPARE(dialog.type().currentText(), typeText);
    const auto reads = fake.reads();
    QCOMPARE(reads.size(), std::size_t(2));
    QCOMPARE(reads[0].values, (std::vector<std::int64_t>{code, 2048, 0}));
    QCOMPARE(reads[0].bytes, std::vector<std::uint8_t>(2048, 0));
    QCOMPARE(reads[1].values, (std::vector<std::int64_t>{code, 2048, 0}));
    QCOMPARE(reads[1].bytes, left);
    QVERIFY(fake.bench.presenter.boxes.empty());
}

void BstStatFrmTest::firstReadShowsTheFirstRecord_data()
{
    QTest::addColumn<int>("blockNumber");
    QTest::addColumn<QString>("label");

    QTest::newRow("44 1") << 300 << " 300";
    QTest::newRow("1 0") << 1 << " 1";
    QTest::newRow("0 1") << 256 << " 256";
    // From 128 upwards the high byte has its top bit set, so this row and the next would show a
    // negative or wrong number if the bytes were taken as signed.
    QTest::newRow("high byte 128") << 32768 << " 32768";
    QTest::newRow("255 255") << 65535 << " 65535";
    QTest::newRow("block 0") << 0 << " 0";
}

void BstStatFrmTest::firstReadShowsTheFirstRecord()
{
    QFETCH(int, blockNumber);
    QFETCH(QString, label);

    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    const auto bytes = Records({blockNumber, 9});
    fake.answer(0, bytes);
    Operator::Choose(dialog.type(), QStringLiteral("DB"));
    dialog.read();

    QCOMPARE(dialog.number().text(), label);
    QCOMPARE(dialog.screen(), ScreenOf(bytes, 0));
    // Checks the format independently of ScreenOf: exactly 96 numbers, a blank before each, no
    // leading zeros and nothing after the last.
    static const QRegularExpression ninetySixNumbers(
        QStringLiteral("^( (0|[1-9][0-9]{0,2})){96}$"));
    QVERIFY(ninetySixNumbers.match(dialog.bytes().toPlainText()).hasMatch());
}

void BstStatFrmTest::nextAndPrevBrowseTheRecords_data()
{
    QTest::addColumn<std::vector<int>>("blockNumbers");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("shown");

    const std::vector<int> three{5, 6, 7};
    QTest::newRow("Next") << three << "N" << 1;
    QTest::newRow("Next twice") << three << "NN" << 2;
    QTest::newRow("Next at the last") << three << "NNN" << 2;
    // Four presses of Next on three records stop at index 2, so one Prev gives 1. Had the useless
    // presses been counted, Prev would show 3.
    QTest::newRow("Next at the last keeps the position") << three << "NNNNP" << 1;
    QTest::newRow("Prev at the first") << three << "P" << 0;
    QTest::newRow("Prev at the first keeps the position") << three << "PPN" << 1;
    QTest::newRow("Prev after two Nexts") << three << "NNP" << 1;
    QTest::newRow("back to the first") << three << "NNPP" << 0;
    QTest::newRow("a lone record") << std::vector<int>{5} << "N" << 0;
    // 256 is stored as 0 and 1, 512 as 0 and 2. The low byte alone must not be taken for the end
    // of the records.
    QTest::newRow("across block 256") << std::vector<int>{5, 256, 7} << "NN" << 2;
    QTest::newRow("across block 512") << std::vector<int>{5, 512, 7} << "NN" << 2;
    // Next looks at the block number of the record ahead. It is 0 at index 1, so the position
    // stays at 0 and block 7 is never reached.
    QTest::newRow("block 0 ends") << std::vector<int>{5, 0, 7} << "NN" << 0;
    QTest::newRow("low byte 0 ends nothing") << std::vector<int>{5, 6, 65280} << "NN" << 2;
}

void BstStatFrmTest::nextAndPrevBrowseTheRecords()
{
    QFETCH(std::vector<int>, blockNumbers);
    QFETCH(QString, actions);
    QFETCH(int, shown);

    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    const auto bytes = Records(blockNumbers);
    fake.answer(0, bytes);
    dialog.read();
    dialog.act(actions);

    QCOMPARE(dialog.screen(), ScreenOf(bytes, shown));
    // Browsing works on the buffer already read; only the read button calls the library.
    QCOMPARE(fake.reads().size(), std::size_t(1));
    QVERIFY(fake.bench.presenter.boxes.empty());
}

void BstStatFrmTest::beforeTheFirstReadNextAndPrevDoNothing()
{
    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    dialog.act(QStringLiteral("NPNN"));
    // Label and box are both still empty. No read has offered any bytes yet, so there is nothing
    // for Next to step into.
    QCOMPARE(dialog.screen(), QStringLiteral("|"));
    QVERIFY(fake.bench.library.calls.empty());
    QVERIFY(fake.bench.presenter.boxes.empty());

    // Nothing was passed over: the first read shows the first record.
    const auto bytes = Records({1, 2, 3});
    fake.answer(0, bytes);
    dialog.read();
    QCOMPARE(dialog.screen(), ScreenOf(bytes, 0));
}

void BstStatFrmTest::readAgainShowsThePositionReachedInTheNewData_data()
{
    QTest::addColumn<QString>("nexts");
    QTest::addColumn<std::vector<int>>("newBlockNumbers");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("thenActions");
    QTest::addColumn<int>("thenShown");

    QTest::newRow("third record of the new data")
        << "NN" << std::vector<int>{11, 12, 13} << 2 << "N" << 2;
    QTest::newRow("then Prev in the new data")
        << "NN" << std::vector<int>{11, 12, 13} << 2 << "P" << 1;
    QTest::newRow("then Next in the new data")
        << "N" << std::vector<int>{11, 12, 13} << 1 << "N" << 2;
    // Index 3 was reached in the old data, and the new data has one record. The read keeps the
    // position and shows the zeros there: block number 0 and 96 zeros. Next then stays, as the
    // record after that is zero too.
    QTest::newRow("position beyond the new records")
        << "NNN" << std::vector<int>{11} << 3 << "N" << 3;
}

void BstStatFrmTest::readAgainShowsThePositionReachedInTheNewData()
{
    QFETCH(QString, nexts);
    QFETCH(std::vector<int>, newBlockNumbers);
    QFETCH(int, shown);
    QFETCH(QString, thenActions);
    QFETCH(int, thenShown);

    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    fake.answer(0, Records({1, 2, 3, 4}));
    dialog.read();
    dialog.act(nexts);

    // The salt shifts the fill bytes, so a record left over from the first read would not pass for
    // one of the new data.
    const auto newBytes = Records(newBlockNumbers, 50);
    fake.answer(0, newBytes);
    dialog.read();
    QCOMPARE(dialog.screen(), ScreenOf(newBytes, shown));
    dialog.act(thenActions);
    QCOMPARE(dialog.screen(), ScreenOf(newBytes, thenShown));
}

void BstStatFrmTest::failedReadLeavesScreenAndPosition()
{
    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    const auto bytes = Records({1, 2, 3, 4});
    fake.answer(0, bytes);
    // The second read fails and delivers no bytes, so the buffer still holds the four records.
    // 28720 is 0x7030, the title expected on the box.
    fake.answer(28720);
    // The message text is passed as bytes ended by a zero, which must not show up in the box.
    fake.bench.library.script("GetErrorMessage_ex6", {{0,
                                                       {'k', 'e', 'i', 'n', 'e', ' ', 'V', 'e', 'r',
                                                        'b', 'i', 'n', 'd', 'u', 'n', 'g', 0},
                                                       std::nullopt}});
    dialog.read();
    dialog.next();
    const QString before = dialog.screen();
    QCOMPARE(before, ScreenOf(bytes, 1));

    dialog.read();
    QCOMPARE(dialog.screen(), before);
    QCOMPARE(fake.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = fake.bench.presenter.boxes.front();
    QCOMPARE(box.title, QStringLiteral("0x7030"));
    QCOMPARE(box.text, QStringLiteral("keine Verbindung"));
    // The screen was unchanged already while the box was up, not merely restored afterwards.
    QCOMPARE(box.snapshot, before);

    // Shows index 2, so the failed read neither reset the position 1 nor moved it.
    dialog.next();
    QCOMPARE(dialog.screen(), ScreenOf(bytes, 2));
}

void BstStatFrmTest::failedFirstReadStillLetsNextLookAtTheBuffer()
{
    // The failed read has offered the 2048 bytes all the same, and the buffer holds what the
    // library left there.
    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    const auto left = Records({1, 2, 3});
    fake.answer(-1, left);
    dialog.read();
    QCOMPARE(dialog.screen(), QStringLiteral("|"));
    QCOMPARE(fake.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(fake.bench.presenter.boxes.front().title, QStringLiteral("0xFFFFFFFF"));

    // The position starts at 0 although no record was shown, so the first Next goes to index 1 and
    // skips the record at 0.
    dialog.next();
    QCOMPARE(dialog.screen(), ScreenOf(left, 1));
}

void BstStatFrmTest::nextNeverPassesTheBytesOffered()
{
    // A library that fills all it is offered with records of non-zero bytes.
    std::vector<std::uint8_t> full(2048);
    // The values run from 1 to 255, so no block number is 0 and only the number of bytes offered
    // can stop Next.
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = std::uint8_t(i % 255 + 1);
    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    fake.answer(0, full);
    dialog.read();

    // Offsets 0 to 2016 can be reached; the last record runs past the bytes the library wrote.
    const int lastIndex = 2016 / kRecord;
    // Presses Next three times more than there are steps; the screen must stay at index 21.
    for (int next = 1; next <= lastIndex + 3; ++next) {
        dialog.next();
        QCOMPARE(dialog.screen(), ScreenOf(full, std::min(next, lastIndex)));
    }
    // The last record covers bytes 2016 to 2111. 32 of them were written and the remaining 64 must
    // appear as zeros, so the box still holds 96 numbers.
    QVERIFY(dialog.bytes().toPlainText().endsWith(QString(" 0").repeated(2112 - 2048)));
    // One Prev reaches index 20, so the three extra presses did not move the position.
    dialog.previous();
    QCOMPARE(dialog.screen(), ScreenOf(full, lastIndex - 1));
}

void BstStatFrmTest::closeBoxKeepsTheStatisticsButStartsAtTheFirstRecord()
{
    FakeStatDialog fake;
    StatDialog &dialog = fake.dialog;
    const auto bytes = Records({1, 2, 3, 4});
    fake.answer(0, bytes);
    Operator::Choose(dialog.type(), QStringLiteral("FB"));
    dialog.read();
    dialog.act(QStringLiteral("NN"));

    dialog.reopen();
    QCOMPARE(dialog.screen(), QStringLiteral("|"));
    // Opening the window again must not append the three types a second time.
    QCOMPARE(dialog.type().count(), 3);
    QCOMPARE(dialog.type().currentText(), QString());

    // Without a new read: the kept buffer and size let Next go on, from the first record.
    dialog.next();
    QCOMPARE(dialog.screen(), ScreenOf(bytes, 1));
    dialog.previous();
    QCOMPARE(dialog.screen(), ScreenOf(bytes, 0));
    dialog.previous();
    QCOMPARE(dialog.screen(), ScreenOf(bytes, 0));
    QCOMPARE(fake.reads().size(), std::size_t(1));
}

void BstStatFrmTest::recordRoutinesStayInsideTheBuffer_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("blockNumber");
    QTest::addColumn<int>("numbers");

    // Bytes 98 and 99 hold 0x62 and 0x63, and with the low byte first this makes 0x6362.
    QTest::newRow("whole record") << 200 << qint64(96) << 0x6362 << 96;
    // The text stops at the end of the buffer: 200 - 150 = 50 numbers, without zeros to fill up
    // the record.
    QTest::newRow("record cut by the end") << 200 << qint64(150) << 0x9998 << 50;
    QTest::newRow("block number bytes at the end") << 200 << qint64(196) << 0xC7C6 << 4;
    // Byte 199 is still inside but byte 200 is not. The block number then counts as 0 as a whole,
    // while the text still lists the last three bytes.
    QTest::newRow("block number's high byte beyond") << 200 << qint64(197) << 0 << 3;
    QTest::newRow("offset at the end") << 200 << qint64(200) << 0 << 0;
    QTest::newRow("offset far beyond") << 200 << qint64(65536) << 0 << 0;
    // Offset -2 puts the block number at bytes 0 and 1, which do exist. It must still be 0, so the
    // offset itself has to be checked and not only the bytes it leads to.
    QTest::newRow("negative offset") << 200 << qint64(-2) << 0 << 0;
    QTest::newRow("lowest offset") << 200 << std::numeric_limits<qint64>::min() << 0 << 0;
    // Adding even 1 to this offset would overflow, so the routines have to compare it without
    // first adding the position of a byte.
    QTest::newRow("highest offset") << 200 << std::numeric_limits<qint64>::max() << 0 << 0;
    QTest::newRow("empty buffer") << 0 << qint64(0) << 0 << 0;
}

void BstStatFrmTest::recordRoutinesStayInsideTheBuffer()
{
    QFETCH(int, size);
    QFETCH(qint64, offset);
    QFETCH(int, blockNumber);
    QFETCH(int, numbers);

    // Byte i holds i, so the block number tells where it was read.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = std::uint8_t(i);
    const std::span<const std::uint8_t> bytes(buffer);

    QCOMPARE(int(k4::StatRecordBlockNumber(bytes, offset)), blockNumber);
    const QString text = k4::StatRecordText(bytes, offset);
    // Each number has one blank before it, so counting blanks counts numbers.
    QCOMPARE(text.count(u' '), numbers);
    if (numbers > 0)
        QVERIFY(text.startsWith(u' ' + QString::number(offset % 256)));
    // With the largest possible size offered, only the block number decides whether a record
    // follows.
    QCOMPARE(k4::StatRecordFollows(bytes, offset, std::numeric_limits<std::int32_t>::max()),
             blockNumber != 0);
    // The offset may reach the size offered, not pass it.
    if (offset >= 0 && offset <= std::numeric_limits<std::int32_t>::max()) {
        QCOMPARE(k4::StatRecordFollows(bytes, offset, std::int32_t(offset)), blockNumber != 0);
        QVERIFY(!k4::StatRecordFollows(bytes, offset, std::int32_t(offset) - 1));
    }
}

void BstStatFrmTest::simulatorStatisticsAreBrowsed()
{
    SimulatorBench simulator;
    K4_REQUIRE_CONNECTION(simulator);
    StatDialog dialog(simulator.services());

    Operator::Choose(dialog.type(), QStringLiteral("DB"));
    dialog.read();
    // The connection is dropped straight after the read, so the browsing below can only use what
    // the dialog has kept.
    simulator.library().UnloadConnection_ex6(1);
    QVERIFY(simulator.presenter.boxes.empty());

    // Next walks the data blocks in ascending order until the record of block 0 after them.
    QStringList labels{dialog.number().text()};
    // Next leaves the label unchanged when it cannot go on, which ends the loop. A buffer of 2048
    // bytes allows at most 21 steps, so 30 rounds are enough.
    for (int i = 0; i < 30; ++i) {
        dialog.next();
        if (dialog.number().text() == labels.last())
            break;
        labels << dialog.number().text();
    }
    // At least two records are needed, because the final check reads the last label but one.
    QVERIFY2(labels.size() >= 2, qPrintable(labels.join(u',')));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QVERIFY(labels[i].startsWith(u' '));
        // mid(1) drops the leading blank before the conversion. The first number must be above 0
        // and each later one above its predecessor.
        QVERIFY2(labels[i].mid(1).toInt() > (i == 0 ? 0 : labels[i - 1].mid(1).toInt()),
                 qPrintable(labels.join(u',')));
    }
    dialog.previous();
    QCOMPARE(dialog.number().text(), labels[labels.size() - 2]);
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after the declaration, for its meta-object to be compiled.
QTEST_MAIN(BstStatFrmTest)
#include "tst_bst_stat_frm.moc"

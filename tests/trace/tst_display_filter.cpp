// The display filter's language: what it takes and where it refuses, what it matches, and that
// a filter written out again reads as the same filter.
#include "DisplayFilter.h"

#include <QTest>

// Checks the display filter through its parser, its matcher and the text it writes back. Three of
// the tests are table-driven: Qt Test runs the _data function first, then calls the test of the
// same name once per row, and QFETCH picks up the row's columns by name. The matching rows run
// against a fixed set of recorded calls, given as the JSON lines of a call and its result. The
// remaining test feeds the names that the filter offers back into its own parser.
class DisplayFilterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedWhereTheMistakeIs_data();
    void refusedWhereTheMistakeIs();
    void matches_data();
    void matches();
    void writtenOutAndReadAgainIsTheSame_data();
    void writtenOutAndReadAgainIsTheSame();
    void theNamesOfferedAreTaken();
};

// Declared before the lines: moc reads no raw string literal.
namespace {

// A read of 16 bytes that left 4, code 0, 61 µs; a bit test that failed; a call without result;
// one that did not complete; a text parameter with an escape.
const QByteArray kRead =
    R"({"seq":7,"event":"call","time":"2026-12-22T10:00:00.123456Z","entry":"db_read_ex6","inputs":{"amount":16,"blockNumber":1,"bufferLength":1024,"dataTypeCode":2,"spare":0,"startNumber":0}})";
// Carries the same seq as its call above. Its amount of 4 against the 16 asked for is what the row
// comparing outputs.amount with inputs.amount relies on.
const QByteArray kReadResult =
    R"({"seq":7,"event":"result","entry":"db_read_ex6","code":0,"outputs":{"amount":4,"buffer":"0a0b","bufferLength":1024,"spare":0},"durationMicros":61})";
const QByteArray kTest =
    R"({"seq":8,"event":"call","time":"2026-12-22T10:00:01.000000Z","entry":"mb_bittest_ex6","inputs":{"bitNumber":1,"markerByteNumber":3,"value":0}})";
// The code 28720 is 0x7030, so the rows that write it in hex and in decimal mean the same number.
const QByteArray kTestResult =
    R"({"seq":8,"event":"result","entry":"mb_bittest_ex6","code":28720,"outputs":{"value":0},"durationMicros":900})";
// Used twice in matches(), once with no result and once with kBroken, so both calls have seq 9 and
// a filter on seq 9 finds the two together.
const QByteArray kState =
    R"({"seq":9,"event":"call","time":"2026-12-22T10:00:02.000000Z","entry":"as_zustand_ex6","inputs":{"state":0}})";
// Has neither code nor durationMicros: a filter that compares one of these finds no value here.
const QByteArray kBroken =
    R"({"seq":9,"event":"result","entry":"as_zustand_ex6","notCompleted":"the library's process ended"})";
const QByteArray kLoad =
    R"({"seq":1,"event":"call","time":"2026-12-22T09:00:00.000000Z","entry":"LoadConnection_ex6","inputs":{"accessPointName":{"hex":"53","text":"S\"7"},"connectionNumber":1}})";

} // namespace

void DisplayFilterTest::refusedWhereTheMistakeIs_data()
{
    QTest::addColumn<QString>("text");
    // Counted from 1, in characters of the filter text.
    QTest::addColumn<int>("column");
    // Only the beginning of the expected message, as the test compares with startsWith.
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << "  " << 1 << "the filter is empty";
    QTest::newRow("unknown field") << "entyr == db_read_ex6" << 1 << "entyr is no field";
    // An unquoted word must be a known name. A misspelt entry point is refused here instead of
    // being taken as text that would silently match nothing.
    QTest::newRow("a bare word") << "entry == db_raed" << 10 << "db_raed is no field";
    QTest::newRow("no such input")
        << "inputs.amout > 1" << 1 << "no entry point has an input amout";
    // connectionNumber does exist, but as an input of LoadConnection_ex6; the prefix decides which
    // parameters are looked through.
    QTest::newRow("an input that is no output")
        << "outputs.connectionNumber == 1" << 1 << "no entry point has an output connectionNumber";
    QTest::newRow("single =") << "code = 0" << 6 << "= alone is no operator";
    QTest::newRow("single &") << "code == 0 & run == 1" << 11 << "& alone is no operator: &&";
    // The text has 8 characters, so column 9 is the place just past its end.
    QTest::newRow("operand missing")
        << "code == " << 9 << "a field or a value expected, not the end";
    QTest::newRow("two operands") << "code 0" << 6 << "&& or || expected before 0";
    // The column is again one past the end (22 characters), while the reason points back to the
    // parenthesis left open.
    QTest::newRow("unclosed parenthesis")
        << "(code == 0 || run == 2" << 23 << ") expected for the ( at column 1";
    QTest::newRow("stray parenthesis") << "code == 0)" << 10 << "&& or || expected before )";
    // Column 8 is the opening quote, not the end of the text where the closing one was missed.
    QTest::newRow("unclosed text") << "time > \"2026" << 8 << "the text has no closing \"";
    QTest::newRow("bad escape") << "time > \"a\\n\"" << 10 << "\\ is followed by";
    QTest::newRow("bad number") << "code == 12ab" << 9 << "12ab is no number";
    QTest::newRow("bad hex") << "code == 0xg1" << 9 << "0xg1 is no number";
    QTest::newRow("too large") << "seq > 99999999999999999999" << 7
                               << "99999999999999999999 is no number of 64 bits";
    QTest::newRow("an unknown character") << "code == 0 ; run == 1" << 11 << "; has no meaning";
    // The refusal comes at the 66th opening parenthesis, long before seq at column 201 is reached.
    QTest::newRow("nested too deeply")
        << QString(200, u'(') + QStringLiteral("seq") + QString(200, u')') << 66
        << "nested too deeply";
}

void DisplayFilterTest::refusedWhereTheMistakeIs()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, reason);
    k4::DisplayFilter::Refusal refusal;
    QVERIFY(!k4::DisplayFilter::parse(text, refusal));
    QCOMPARE(refusal.column, column);
    QVERIFY2(refusal.reason.startsWith(reason), qPrintable(refusal.reason));
}

void DisplayFilterTest::matches_data()
{
    QTest::addColumn<QString>("text");
    // Which of the read, the failed bit test, the call without result, the one that did not
    // complete and the connection's load (run 2) it matches.
    QTest::addColumn<QString>("matched");
    QTest::newRow("entry and code") << "entry == db_read_ex6 && code != 0"
                                    << "-----";
    QTest::newRow("entry or code") << "entry == db_read_ex6 || code != 0"
                                   << "xx---";
    QTest::newRow("duration") << "durationMicros > 500"
                              << "-x---";
    QTest::newRow("an output below its input") << "outputs.amount < inputs.amount"
                                               << "x----";
    QTest::newRow("the run") << "run == 2"
                             << "----x";
    QTest::newRow("not completed") << "!completed"
                                   << "--xxx";
    // A call without a result counts as failed too, so only the read with code 0 stays out.
    QTest::newRow("failed") << "failed"
                            << "-xxxx";
    QTest::newRow("a hex code") << "code == 0x7030"
                                << "-x---";
    QTest::newRow("a negative number") << "code > -1"
                                       << "xx---";
    // The read, the bit test and the load have no input state. They do not match even with !=,
    // whereas the state of 0 differs from 5 and matches.
    QTest::newRow("no value: false for every operator") << "inputs.state != 5"
                                                        << "--xx-";
    QTest::newRow("a buffer's hex") << "outputs.buffer == \"0a0b\""
                                    << "x----";
    QTest::newRow("a text parameter, escaped") << "inputs.accessPointName == \"S\\\"7\""
                                               << "----x";
    // Compared as strings: the bit test's time begins with the given text and goes on, so it sorts
    // after it, while the read at 10:00:00 and the load at 09:00:00 sort before.
    QTest::newRow("times as text") << "time >= \"2026-12-22T10:00:01\""
                                   << "-xxx-";
    QTest::newRow("number against text") << "entry == 1"
                                         << "-----";
    QTest::newRow("parentheses") << "!(seq == 7 || seq == 9) && run == 1"
                                 << "-x---";
    // With && binding tighter, seq 9 is enough and both state calls match. Were || taken first,
    // code == 5 would be required of every call and nothing would match.
    QTest::newRow("&& before ||") << "seq == 9 || seq == 7 && code == 5"
                                  << "--xx-";
    // A field alone asks whether it has a true value: 61 and 900 count, and a call without a
    // duration does not match.
    QTest::newRow("a field alone") << "durationMicros"
                                   << "xx---";
    QTest::newRow("a value alone") << "0"
                                   << "-----";
}

void DisplayFilterTest::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, matched);
    k4::DisplayFilter::Refusal refusal;
    const auto filter = k4::DisplayFilter::parse(text, refusal);
    // QVERIFY2 leaves the function when it fails, so the loop below never uses a filter that was
    // not parsed.
    QVERIFY2(filter, qPrintable(refusal.reason));
    const k4::FilteredCall calls[] = {{kRead, kReadResult, 1},
                                      {kTest, kTestResult, 1},
                                      {kState, {}, 1},
                                      {kState, kBroken, 1},
                                      {kLoad, {}, 2}};
    // One character per call in the order of the array, so a failed comparison shows at once which
    // calls differ.
    QString found;
    for (const k4::FilteredCall &call : calls)
        found += filter->matches(call) ? u'x' : u'-';
    QCOMPARE(found, matched);
}

void DisplayFilterTest::writtenOutAndReadAgainIsTheSame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // An entry point's bare name comes back as quoted text.
    QTest::newRow("spacing") << "entry==db_read_ex6&&code!=0"
                             << "entry == \"db_read_ex6\" && code != 0";
    QTest::newRow("hex") << "code == 0x7030"
                         << "code == 28720";
    // The parentheses change no result here, yet they stay, because the written text keeps the
    // grouping as it was read.
    QTest::newRow("grouped on the right") << "seq == 1 || (seq == 2 || seq == 3)"
                                          << "seq == 1 || (seq == 2 || seq == 3)";
    QTest::newRow("|| inside &&") << "(seq == 1 || run) && !completed"
                                  << "(seq == 1 || run) && !completed";
    // The parentheses go because ! applies to the whole comparison: !seq == 1 means not (seq ==
    // 1). The group with && in the next row needs them.
    QTest::newRow("not of a comparison") << "!(seq == 1)"
                                         << "!seq == 1";
    QTest::newRow("not of a group") << "!(seq == 1 && run)"
                                    << "!(seq == 1 && run)";
    // Found by the fuzzer: written out with parentheses, it was nested too deeply to be read.
    QTest::newRow("many nots") << QString(47, u'!') + u'0' << QString(47, u'!') + u'0';
    // The magnitude is 2^63, one more than the largest signed 64-bit number, so it is only valid
    // together with its minus sign.
    QTest::newRow("the least number") << "-0x8000000000000000 < seq"
                                      << "-9223372036854775808 < seq";
}

void DisplayFilterTest::writtenOutAndReadAgainIsTheSame()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    k4::DisplayFilter::Refusal refusal;
    const auto filter = k4::DisplayFilter::parse(text, refusal);
    QVERIFY2(filter, qPrintable(refusal.reason));
    QCOMPARE(filter->text(), written);
    // The comparison above has shown that written equals the filter's own output, so this reads
    // back what the filter wrote. Writing it out once more must change nothing.
    const auto again = k4::DisplayFilter::parse(written, refusal);
    QVERIFY2(again, qPrintable(refusal.reason));
    QCOMPARE(again->text(), written);
}

void DisplayFilterTest::theNamesOfferedAreTaken()
{
    const QStringList names = k4::DisplayFilter::names();
    for (const char *name : {"inputs.amount", "outputs.buffer", "durationMicros", "db_read_ex6"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    // Each offered name must be a complete filter by itself, whether it is a field or an entry
    // point's name such as db_read_ex6.
    for (const QString &name : names) {
        k4::DisplayFilter::Refusal refusal;
        QVERIFY2(k4::DisplayFilter::parse(name, refusal), qPrintable(name));
    }
}

// Creates no application object; the tests only work on strings and bytes in memory and need no
// event loop.
QTEST_APPLESS_MAIN(DisplayFilterTest)
#include "tst_display_filter.moc"

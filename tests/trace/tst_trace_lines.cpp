// Result lines read as they must be: those that the fuzz targets found read wrongly, and numbers
// that are not what their field holds.
#include "TraceLines.h"

#include <QTest>

// Feeds single JSON lines to k4::ReadTraceLine and checks that each is either read into exact
// values or refused with a message that names what is wrong. The tests come in pairs: a slot
// ending in _data fills a table, and Qt Test then runs its partner once for each row, which builds
// a line around the row's bytes and reads it. Two of the tests also go the other way and compare
// what RunLine and ResultLine write with the expected bytes. No state passes from one row to the
// next, since each run starts with its own line and error string. The metatype declared here is
// what lets a whole CallCause be a column value.
Q_DECLARE_METATYPE(k4::CallCause)

class TraceLinesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds a table by name, the test's own name with _data added, so the two must be
    // renamed together. A test whose table is not found would run once without data, and its
    // QFETCH would fail.
    void resultIsReadAsItStandsOrRefused_data();
    void resultIsReadAsItStandsOrRefused();
    void sequenceNumberIsWholeOrRefused_data();
    void sequenceNumberIsWholeOrRefused();
    void aLineThatReadsTwoWaysIsRefused_data();
    void aLineThatReadsTwoWaysIsRefused();
    void sessionRunIsReadAndWrittenAgain_data();
    void sessionRunIsReadAndWrittenAgain();
    void causeIsWrittenAsFieldsAndReadBack_data();
    void causeIsWrittenAsFieldsAndReadBack();
    void causeIsReadOrRefusedNamingItsField_data();
    void causeIsReadOrRefusedNamingItsField();
};

// Each row: what a result line holds after its entry, and the code and duration read, or (when
// `refusal` is not empty) the words of the reason it is refused for. A code the library gave has
// 32 bits; a call that did not complete has a reason; a duration is a whole number of µs, which
// older lines may lack. Neither was ever written otherwise by a trace.
void TraceLinesTest::resultIsReadAsItStandsOrRefused_data()
{
    // A row must give its values in the order and with the exact types of these columns. That is
    // why an absent code is spelled std::optional<qint32>() in the rows and not std::nullopt.
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<std::optional<qint32>>("code");
    QTest::addColumn<std::optional<qint64>>("duration");
    QTest::addColumn<QString>("refusal");

    // Takes the numbers as text, so that a row can hold what no C++ integer could: 1.5, 1e19 or a
    // quoted "0". An empty duration leaves the member out: code("0", "") gives
    // "code":0,"outputs":{"state":3} and nothing after it.
    const auto code = [](const char *number, const char *duration = "3") {
        return QByteArray(R"("code":)") + number + R"(,"outputs":{"state":3})" +
               (*duration ? QByteArray(R"(,"durationMicros":)") + duration : QByteArray());
    };
    const std::optional<qint64> none;
    const std::optional<qint64> three = 3;
    QTest::newRow("zero") << code("0") << std::optional<qint32>(0) << three << QString();
    // The two ends of the 32-bit range, 2^31 - 1 and -2^31, must still be read; the rows "one
    // beyond" and "one below" hold their refused neighbours.
    QTest::newRow("largest") << code("2147483647") << std::optional<qint32>(INT32_MAX) << three
                             << QString();
    QTest::newRow("smallest") << code("-2147483648") << std::optional<qint32>(INT32_MIN) << three
                              << QString();
    // 21474836480 is 5 × 2^32, so its low 32 bits are all zero: a reader that merely narrowed the
    // number would take it for code 0.
    QTest::newRow("beyond 32 bits, found by fuzz_trace_line")
        << code("21474836480") << std::optional<qint32>() << none << "\"code\"";
    // Narrowed to 32 bits, 2147483648 would wrap round to -2147483648, a code that is itself
    // valid. The range must therefore be checked before the conversion.
    QTest::newRow("one beyond") << code("2147483648") << std::optional<qint32>() << none
                                << "\"code\"";
    QTest::newRow("one below") << code("-2147483649") << std::optional<qint32>() << none
                               << "\"code\"";
    QTest::newRow("fraction") << code("1.5") << std::optional<qint32>() << none << "\"code\"";
    QTest::newRow("text") << code("\"0\"") << std::optional<qint32>() << none << "\"code\"";
    // A call that did not complete has no code, yet the duration beside the reason is still read.
    QTest::newRow("did not complete")
        << QByteArray(R"("notCompleted":"the library's process ended","durationMicros":3)")
        << std::optional<qint32>() << three << QString();
    // The member is present but empty, which counts the same as giving no reason.
    QTest::newRow("did not complete, no reason, found by fuzz_trace_line")
        << QByteArray(R"("notCompleted":"")") << std::optional<qint32>() << none
        << "without its reason (\"notCompleted\")";
    QTest::newRow("no duration, as older lines")
        << code("0", "") << std::optional<qint32>(0) << none << QString();
    // A duration of 0 is a value and differs from a missing one: the optional holds 0 here, while
    // in the row before it is empty.
    QTest::newRow("duration 0") << code("0", "0") << std::optional<qint32>(0)
                                << std::optional<qint64>(0) << QString();
    QTest::newRow("duration a fraction")
        << code("0", "1.5") << std::optional<qint32>() << none
        << "\"durationMicros\" is 1.5, not a duration (a whole number of µs, 0 or more)";
    QTest::newRow("duration below 0")
        << code("0", "-3") << std::optional<qint32>() << none << "\"durationMicros\" is -3,";
    // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so it has to be refused
    // before it is converted. The message shows it in the short form 1e+19.
    QTest::newRow("duration beyond 64 bits")
        << code("0", "1e19") << std::optional<qint32>() << none << "\"durationMicros\" is 1e+19,";
    QTest::newRow("duration a text") << code("0", "\"3\"") << std::optional<qint32>() << none
                                     << "\"durationMicros\" is no number,";
    // A wrong duration refuses the whole line, even where the reason before it is good.
    QTest::newRow("did not complete, duration below 0")
        << QByteArray(R"("notCompleted":"the library's process ended","durationMicros":-1)")
        << std::optional<qint32>() << none << "\"durationMicros\" is -1,";
}

// Sets the row's members between a fixed head and the closing brace. For a refused line the words
// of the message alone are compared, so the code and duration columns of such rows have no effect.
void TraceLinesTest::resultIsReadAsItStandsOrRefused()
{
    QFETCH(QByteArray, members);
    QFETCH(std::optional<qint32>, code);
    QFETCH(std::optional<qint64>, duration);
    QFETCH(QString, refusal);
    const QByteArray line =
        R"({"seq":18,"event":"result","entry":"as_zustand_ex6",)" + members + '}';
    QString error;
    const std::optional<k4::TraceLine> result = k4::ReadTraceLine(line, 1, error);
    // Comes first because it decides the branch below: QCOMPARE leaves the test when it fails, so
    // from here on a read line is known to be one that should be read.
    QCOMPARE(result.has_value(), refusal.isEmpty());
    if (result) {
        QCOMPARE(result->code, code);
        QCOMPARE(result->durationMicros, duration);
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
    }
}

// A call's sequence number is a whole number from 1; a refusal says what the line holds instead.
void TraceLinesTest::sequenceNumberIsWholeOrRefused_data()
{
    QTest::addColumn<QByteArray>("seq"); // the member as written, or empty for none
    QTest::addColumn<QString>("refusal");

    // Several rows differ only in what the line held, which replaces %1. A value that is not a
    // number is told as "no number" in the same sentence.
    const QString notOne =
        QStringLiteral("\"seq\" is %1, not a sequence number (a whole number, 1 or more)");
    QTest::newRow("1") << QByteArray(R"("seq":1,)") << QString();
    QTest::newRow("none") << QByteArray()
                          << QStringLiteral("no sequence number \"seq\" (1 or more)");
    QTest::newRow("a fraction") << QByteArray(R"("seq":1.5,)") << notOne.arg(QStringLiteral("1.5"));
    QTest::newRow("0") << QByteArray(R"("seq":0,)") << notOne.arg(QStringLiteral("0"));
    QTest::newRow("a text") << QByteArray(R"("seq":"1",)")
                            << notOne.arg(QStringLiteral("no number"));
    // The largest number accepted. Up to here a double holds each whole number exactly, so none
    // can be mistaken for its neighbour.
    QTest::newRow("2^53 - 1") << QByteArray(R"("seq":9007199254740991,)") << QString();
    const QString inexact = QStringLiteral("\"seq\" is %1, beyond 9007199254740991 (2^53 - 1), "
                                           "the largest number that JSON holds exactly");
    // 2^53 is itself exact but refused all the same: 2^53 + 1 rounds to it as a double, so a
    // reader that met this value could not be sure which of the two was written.
    QTest::newRow("2^53") << QByteArray(R"("seq":9007199254740992,)")
                          << inexact.arg(QStringLiteral("9007199254740992"));
    // The message must give the digits as written, ending in 993. Had the number passed through a
    // double on its way to the message, it would end in 992.
    QTest::newRow("beyond 2^53") << QByteArray(R"("seq":9007199254740993,)")
                                 << inexact.arg(QStringLiteral("9007199254740993"));
    // Qt itself rounds this one to 2^53.
    QTest::newRow("beyond 2^53, with a fraction")
        << QByteArray(R"("seq":9007199254740993.0,)")
        << inexact.arg(QStringLiteral("9007199254740992"));
}

// The row's bytes bring their own comma, so an empty row still leaves a well-formed object that
// begins with "event".
void TraceLinesTest::sequenceNumberIsWholeOrRefused()
{
    QFETCH(QByteArray, seq);
    QFETCH(QString, refusal);
    const QByteArray line =
        '{' + seq + R"("event":"result","entry":"as_zustand_ex6","code":0,"outputs":{"state":3}})";
    QString error;
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, 1, error);
    // Compares the whole message and not a part of it, so a line that is read must also leave the
    // error empty.
    QCOMPARE(error, refusal);
    QCOMPARE(read.has_value(), refusal.isEmpty());
}

// Lines that a reader could take in two ways: refused, naming what is given twice or disagrees;
// and lines that lack a parameter (written before it was added), read with it named.
void TraceLinesTest::aLineThatReadsTwoWaysIsRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("refusal"); // empty: read
    QTest::addColumn<QStringList>("lacking");
    // A call line that agrees with itself: the hex and the text of the access point name say the
    // same, and the record's 18 hex digits are the 9 bytes that "recordLength" gives. The rows
    // below change one thing in it at a time.
    const QByteArray connect =
        R"({"seq":1,"event":"call","time":"2027-01-04T15:23:20.754392Z","entry":"LoadConnection_ex6",)"
        R"("inputs":{"accessPointName":{"hex":"4b344f4e4c494e45","text":"K4ONLINE"},)"
        R"("connectionNumber":1,"record":"000000000000010000","recordLength":9}})";
    const QByteArray result =
        R"({"seq":18,"event":"result","entry":"as_zustand_ex6","code":0,"outputs":{"state":3}})";
    // Works on its own copy of the line and replaces each occurrence of `from`. If `from` does not
    // occur, the line comes back unchanged without any complaint, so a change to the two lines
    // above must be carried into the rows.
    const auto with = [](QByteArray line, const char *from, const char *to) {
        return line.replace(from, to);
    };
    QTest::newRow("as written") << connect << QString() << QStringList();
    QTest::newRow("a key twice") << with(result, R"("seq":18,)", R"("seq":18,"seq":19,)")
                                 << "the key \"seq\" is given twice in one object" << QStringList();
    QTest::newRow("an input twice")
        << with(result, R"({"state":3})", R"({"state":3,"state":4})")
        << "the key \"state\" is given twice in one object" << QStringList();
    QTest::newRow("an input twice, once escaped")
        << with(result, R"({"state":3})", R"({"state":3,"st\u0061te":4})")
        << "the key \"state\" is given twice in one object" << QStringList();
    // "state" stands once beside "code" and once inside "outputs". Keys need to be unique within
    // one object, not across the line, so this is read.
    QTest::newRow("a key in two objects")
        << with(result, R"("code":0,)", R"("code":0,"state":1,)") << QString() << QStringList();
    QTest::newRow("a text that its hex does not say")
        << with(connect, R"("text":"K4ONLINE")", R"("text":"K4OFFLINE")")
        << "accessPointName: its \"text\" \"K4OFFLINE\" is not what its \"hex\" says "
           "(\"K4ONLINE\")"
        << QStringList();
    // A "text" of the wrong type is refused like one that disagrees, not passed over as if it were
    // missing.
    QTest::newRow("a text that is no text")
        << with(connect, R"("text":"K4ONLINE")", R"("text":4)")
        << "accessPointName: its \"text\" (no text) is not what" << QStringList();
    // The hex is enough by itself; a "text" is compared with it when there is one.
    QTest::newRow("a text by its hex alone")
        << with(connect, R"(,"text":"K4ONLINE")", "") << QString() << QStringList();
    // 1e16 would fit in 64 bits but lies above 2^53 - 1, so the limit of exact numbers holds for
    // durations as well as for sequence numbers. Replacing the two closing braces puts the member
    // after "outputs", at the level of "code".
    QTest::newRow("a duration beyond 2^53")
        << with(result, "}}", R"(},"durationMicros":1e16})")
        << "\"durationMicros\" is 10000000000000000, beyond 9007199254740991" << QStringList();
    QTest::newRow("an input lacking") << with(connect, R"("connectionNumber":1,)", "") << QString()
                                      << QStringList{QStringLiteral("connectionNumber")};
    // Leaves "outputs" as an empty object. The line is still read, and the missing name is
    // reported in `lacking`, not as an error.
    QTest::newRow("an output lacking")
        << with(result, R"("state":3)", "") << QString() << QStringList{QStringLiteral("state")};
}

void TraceLinesTest::aLineThatReadsTwoWaysIsRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, refusal);
    QFETCH(QStringList, lacking);
    QString error;
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, 1, error);
    // Every string starts with the empty one, so for a row that should be read this checks
    // nothing; the comparison after it does.
    QVERIFY2(error.startsWith(refusal), qPrintable(error));
    QCOMPARE(read.has_value(), refusal.isEmpty());
    if (read)
        QCOMPARE(read->lacking, lacking);
}

// A k4call session's run line names the session and its two processes; a run without a session
// has none of them, and a session's without its process ids is refused.
void TraceLinesTest::sessionRunIsReadAndWrittenAgain_data()
{
    QTest::addColumn<QByteArray>("members"); // after "pid"
    QTest::addColumn<QString>("refusal");

    QTest::newRow("no session") << QByteArray() << QString();
    QTest::newRow("a session") << QByteArray(R"(,"session":"lab","sessionPid":4711,"hostPid":4712)")
                               << QString();
    // A host process id of 0 is accepted and means that no host runs, whereas -1 is refused and a
    // missing "sessionPid" is too.
    QTest::newRow("no host running")
        << QByteArray(R"(,"session":"lab","sessionPid":4711,"hostPid":0)") << QString();
    QTest::newRow("no session process")
        << QByteArray(R"(,"session":"lab","hostPid":4712)") << QStringLiteral("\"sessionPid\"");
    QTest::newRow("a host process below 0")
        << QByteArray(R"(,"session":"lab","sessionPid":4711,"hostPid":-1)")
        << QStringLiteral("\"hostPid\"");
    // The member's presence makes this a session's line, so an empty name is refused even though
    // both process ids are good.
    QTest::newRow("an empty name") << QByteArray(R"(,"session":"","sessionPid":1,"hostPid":2)")
                                   << QStringLiteral("not a session's name");
}

// Reads the line, then writes the run again and expects the same bytes. The members here must
// therefore stand in the order in which RunLine writes them, with no added spaces.
void TraceLinesTest::sessionRunIsReadAndWrittenAgain()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, refusal);
    const QByteArray line =
        R"({"event":"run","time":"2027-01-04T10:00:00.000000Z","tool":"k4call",)"
        R"("version":"1.0.0","library":"lib","place":"host","pid":42)" +
        members + '}';
    QString error;
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, 1, error);
    QCOMPARE(read.has_value(), refusal.isEmpty());
    if (!read) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    k4::TraceRun run = read->run;
    // Sets the time by hand: 1,799,056,800 seconds after the start of 1970 is 2027-01-04 10:00:00
    // UTC, the time in the line above. The two must be changed together.
    run.time = std::chrono::system_clock::time_point(std::chrono::seconds(1'799'056'800));
    // trimmed() takes off the line end that RunLine adds, which the line built here does not have.
    QCOMPARE(k4::RunLine(run).trimmed(), line);
}

namespace {

// Sets the kind and leaves the other members at their defaults. Each row then fills in the members
// that belong to its kind.
k4::CallCause CauseOf(k4::CallCause::Kind kind)
{
    k4::CallCause cause;
    cause.kind = kind;
    return cause;
}

} // namespace

// Each row: a cause and the fields its result line gives after the reason. Read back, the line
// gives the cause again, but for the words that are the reason's alone.
void TraceLinesTest::causeIsWrittenAsFieldsAndReadBack_data()
{
    using Kind = k4::CallCause::Kind;
    QTest::addColumn<k4::CallCause>("cause");
    QTest::addColumn<QByteArray>("fields");

    k4::CallCause crashed = CauseOf(Kind::Crashed);
    crashed.signal = 11;
    QTest::newRow("crashed by a signal")
        << crashed << QByteArray(R"("cause":"crashed","signal":11)");
    // The same object serves both rows, so the signal must go back to 0: a crash is told by a
    // signal or by an exception, and a line with both is refused. The row before keeps its own
    // copy and does not change.
    crashed.signal = 0;
    // In decimal this is 3221225477, more than a signed 32-bit integer holds. Written as signed it
    // would come out as -1073741819.
    crashed.exception = 0xC0000005;
    QTest::newRow("crashed by an exception")
        << crashed << QByteArray(R"("cause":"crashed","exception":3221225477)");
    k4::CallCause exited = CauseOf(Kind::Exited);
    // An exit status may be negative and must keep its sign in the line.
    exited.status = -3;
    QTest::newRow("exited") << exited << QByteArray(R"("cause":"exited","status":-3)");
    k4::CallCause timedOut = CauseOf(Kind::TimedOut);
    timedOut.limitMs = 1500;
    QTest::newRow("timed out") << timedOut << QByteArray(R"("cause":"timedOut","limitMs":1500)");
    k4::CallCause overran = CauseOf(Kind::Overran);
    overran.parameter = "buffer";
    overran.bytes = 17;
    overran.offered = 1024;
    overran.trapped = true;
    QTest::newRow("overran, trapped")
        << overran
        << QByteArray(R"("cause":"overran","parameter":"buffer","side":"beyond","bytes":17,)"
                      R"("offered":1024,"trapped":true)");
    // The bytes and the offered size stay as set for the row before. `before` is a flag in the
    // cause but a word in the line: false gives "side":"beyond", true gives "side":"before".
    overran.parameter = "amount";
    overran.before = true;
    overran.trapped = false;
    QTest::newRow("overran before")
        << overran
        << QByteArray(R"("cause":"overran","parameter":"amount","side":"before","bytes":17,)"
                      R"("offered":1024,"trapped":false)");
    k4::CallCause input = CauseOf(Kind::WroteInput);
    input.parameter = "blockNumber";
    QTest::newRow("wrote into an input")
        << input << QByteArray(R"("cause":"wroteInput","parameter":"blockNumber")");
    // While `call` is empty the field is left out entirely, and not written as an empty text; the
    // next row sets it and expects it last.
    k4::CallCause late = CauseOf(Kind::WroteAfterReturn);
    late.status = 123;
    QTest::newRow("wrote after a call, not known which")
        << late << QByteArray(R"("cause":"wroteAfterReturn","status":123)");
    late.call = "as_zustand_ex6";
    QTest::newRow("wrote after a call")
        << late << QByteArray(R"("cause":"wroteAfterReturn","status":123,"call":"as_zustand_ex6")");
    // Kinds that carry no fields of their own. The first pair is spelled out so that the compiler
    // can deduce the list's type from it; the braces after it then take that type.
    for (const auto &[kind, name] : {std::pair{Kind::PipeClosed, "pipeClosed"},
                                     {Kind::Stopped, "stopped"},
                                     {Kind::ProtocolFault, "protocolFault"},
                                     {Kind::HostNotStarted, "hostNotStarted"},
                                     {Kind::OtherBuild, "otherBuild"},
                                     {Kind::Busy, "busy"}})
        QTest::newRow(name) << CauseOf(kind) << QByteArray(R"("cause":")") + name + '"';
}

// Writes a result that did not complete, looks for the cause's fields in the bytes, then reads the
// line back.
void TraceLinesTest::causeIsWrittenAsFieldsAndReadBack()
{
    QFETCH(k4::CallCause, cause);
    QFETCH(QByteArray, fields);
    const QByteArray line = k4::ResultLine(
        4, k4::Info(k4::Entry::db_read_ex6),
        k4::CallResult::notCompleted("db_read_ex6 did not complete", cause), nullptr, {}, 9);
    // The expected bytes run from the reason to the closing brace, so a further field before,
    // between or after those of the cause would make this fail.
    QVERIFY2(line.contains(R"("notCompleted":"db_read_ex6 did not complete",)" + fields +
                           R"(,"durationMicros":9})"),
             line.constData());
    QString error;
    // Drops the newline that ends the written line, since the reader is given a line without its
    // end.
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(line.chopped(1), 1, error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->notCompleted, QStringLiteral("db_read_ex6 did not complete"));
    QVERIFY(read->cause == cause);
}

// Each row: the fields of a result of db_read_ex6 after its reason, and (when not empty) the
// words of the refusal, which names the field that is wrong.
void TraceLinesTest::causeIsReadOrRefusedNamingItsField_data()
{
    // The members end in a comma because the test puts "durationMicros" straight after them.
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("refusal");

    const QByteArray ended = R"("notCompleted":"ended",)";
    QTest::newRow("no cause, as older lines") << ended << QString();
    QTest::newRow("a cause there is not") << ended + R"("cause":"fell",)"
                                          << "\"cause\" is \"fell\", not one of crashed, exited,";
    QTest::newRow("a cause that is no text") << ended + R"("cause":3,)"
                                             << "\"cause\" is no text, not one of";
    // A cause explains why a call did not complete, so it may not stand beside a code, which says
    // that the call returned.
    QTest::newRow("a cause without a reason")
        << QByteArray(R"("code":0,"outputs":{},"cause":"busy",)")
        << "a result with a \"cause\" but not \"notCompleted\"";
    QTest::newRow("crashed without its signal") << ended + R"("cause":"crashed",)"
                                                << "a \"crashed\" cause without its \"signal\"";
    QTest::newRow("crashed by a signal that is a text")
        << ended + R"("cause":"crashed","signal":"11",)"
        << "\"signal\" is no number, not a signal number";
    QTest::newRow("crashed by both")
        << ended + R"("cause":"crashed","signal":11,"exception":5,)"
        << "a \"crashed\" cause with both a \"signal\" and an \"exception\"";
    // 4294967296 is 2^32, one more than 32 bits hold. The range begins at 1, so 0 would be refused
    // as well.
    QTest::newRow("an exception beyond 32 bits")
        << ended + R"("cause":"crashed","exception":4294967296,)"
        << "\"exception\" is 4294967296, not an exception code (1 to 4294967295)";
    QTest::newRow("exited with a fraction") << ended + R"("cause":"exited","status":1.5,)"
                                            << "\"status\" is 1.5, not an exit status";
    QTest::newRow("timed out after 0 ms") << ended + R"("cause":"timedOut","limitMs":0,)"
                                          << "\"limitMs\" is 0, not a time limit";
    // "state" is a parameter of as_zustand_ex6, not of db_read_ex6. The name is checked against
    // the entry of the same line, so being known elsewhere does not help.
    QTest::newRow("overran a parameter the entry has not")
        << ended + R"("cause":"overran","parameter":"state","side":"beyond","bytes":1,)"
                   R"("offered":1,"trapped":false,)"
        << "\"parameter\": db_read_ex6 has no parameter \"state\"";
    // "after" sounds right but is not one of the two words, "before" and "beyond", that the writer
    // uses.
    QTest::newRow("overran on no side")
        << ended + R"("cause":"overran","parameter":"buffer","side":"after","bytes":1,)"
                   R"("offered":1,"trapped":false,)"
        << "\"side\" of an \"overran\" cause is \"after\"";
    QTest::newRow("overran without its bytes")
        << ended + R"("cause":"overran","parameter":"buffer","side":"before","offered":1,)"
                   R"("trapped":false,)"
        << "a \"overran\" cause without its \"bytes\"";
    QTest::newRow("wrote into no input") << ended + R"("cause":"wroteInput",)"
                                         << "a \"wroteInput\" cause without its \"parameter\"";
    QTest::newRow("wrote after a call there is not")
        << ended + R"("cause":"wroteAfterReturn","status":123,"call":"db_lesen",)"
        << "\"call\" is \"db_lesen\", no entry point";
}

void TraceLinesTest::causeIsReadOrRefusedNamingItsField()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, refusal);
    const QByteArray line =
        R"({"seq":2,"event":"result","entry":"db_read_ex6",)" + members + R"("durationMicros":1})";
    QString error;
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, 1, error);
    QVERIFY2(error.startsWith(refusal), qPrintable(error));
    QCOMPARE(read.has_value(), refusal.isEmpty());
    // The one row that is read is the one without a cause. A readable row that has a cause would
    // need a column for it, as this line would fail.
    if (read)
        QVERIFY(!read->cause);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because a class with Q_OBJECT that is defined in a source file needs its generated code
// in the same unit.
QTEST_GUILESS_MAIN(TraceLinesTest)
#include "tst_trace_lines.moc"

/*
 * Runs the k4call program as a child process and judges it from outside, by its exit status, its
 * two output streams and the JSON trace it leaves. A slot ending in `_data` fills a table of rows,
 * and the slot of the same name runs once per row. The calls go to one of three libraries: the
 * simulator answers normally, the changed one answers differently or hangs, and the misbehaving
 * one follows a fault plan. That plan travels through environment variables which `planFaults`
 * sets before the run and the test must clear after it. Across the tests, status 0 goes with calls
 * that succeeded or replays that agreed, 1 with a failed call or a difference, 2 with a refusal or
 * output that cannot be written, and 3 with a call or library process that ended early.
 */
#include "EntryPoints.h"
#include "K4CallRun.h"
#include "LibrarySearch.h"
#include "ProcessEnds.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// k4call (this one, or a copy) with these arguments, and the script on standard input.
Run K4CallFrom(const QStringList &arguments, const QString &program, const QString &workingFolder)
{
    // With an empty working folder the child keeps the test's own directory and environment.
    // Otherwise both are replaced, for this child alone, so the changed search path cannot reach
    // another test.
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
        // The system's own search then reaches the working directory too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The insert replaces an inherited value instead of extending it. The loader takes "."
        // relative to the child's working directory, so a library planted there is one the
        // system's search would find. That makes it a real test that k4call itself does not pick
        // it up.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral("."));
        process.setProcessEnvironment(environment);
    }
    return Finished(process, program, arguments, {});
}

// An option and its value are kept as two words, because QProcess passes each list element as one
// argument. Tests put the list in front of their own words with `+`. The paths are macros that the
// build has to define as string literals.
const QStringList kSimulator{QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH)};
const QStringList kChanged{QStringLiteral("--library"), QStringLiteral(K4_CHANGED_LIBRARY_PATH)};
const QStringList kMisbehaving{QStringLiteral("--library"), QStringLiteral(K4_MISBEHAVING_PATH)};
const QStringList kScript{QStringLiteral("--script"), QStringLiteral("-")};

const QString kLibraryFile = k4::LibrarySearch::fileName();

// The trace's lines without the run lines.
QList<QJsonObject> CallLines(const QByteArray &text)
{
    // Only lines whose event is "run" are dropped, so a "restart" line would stay. A call that
    // returns leaves two lines, its call and its result. A failed call is followed by a lookup of
    // its error text, which adds two more, and the line counts in the tests rest on this.
    QList<QJsonObject> lines = JsonLines(text);
    lines.removeIf(
        [](const QJsonObject &line) { return line.value(u"event").toString() == u"run"; });
    return lines;
}

// Whether every line of the text is a whole JSON object.
bool WholeLines(const QByteArray &text)
{
    // Empty text passes, since it holds no broken line. Text that lacks a final newline fails at
    // once, even where its last piece happens to parse, because a line counts as written only with
    // its end.
    if (!text.isEmpty() && !text.endsWith('\n'))
        return false;
    // Splitting text that ends in a newline gives an empty last piece, so empty pieces are
    // skipped. Anything that is not valid JSON comes back from `fromJson` as a null document,
    // which is not an object.
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty() && !QJsonDocument::fromJson(line).isObject())
            return false;
    }
    return true;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared. A new test therefore needs its declaration here, and a table has to carry the exact
// name of its test with `_data` added.
class K4CallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachEntryPointAgainstTheSimulator_data();
    void eachEntryPointAgainstTheSimulator();
    void aScriptKeepsItsConnectionAcrossLines();
    void badValuesAreRefusedWithoutACall_data();
    void badValuesAreRefusedWithoutACall();
    void jsonLinesAreTheTracesFormat();
    void callKilledWhileTheLibraryHangsLeavesItsInputs();
    void replayAgreesWithAnUnchangedSession();
    void replayReportsWhatAChangedLibraryAnswers();
    void replayTellsACallThatDidNotCompleteWhenRecorded();
    void aTraceWithoutItsRunLineReplaysAndSaysSo();
    void aReplayedCallThatDoesNotCompleteEndsTheReplay_data();
    void aReplayedCallThatDoesNotCompleteEndsTheReplay();
    void aCallThatDoesNotCompleteEndsTheScript_data();
    void aCallThatDoesNotCompleteEndsTheScript();
    void aFailureReportThatDoesNotCompleteEndsTheScript();
    void aHostThatEndsBetweenCallsIsToldAndStartedAgain();
    void theLibraryBesideItIsLoadedFromItsOwnFolder_data();
    void theLibraryBesideItIsLoadedFromItsOwnFolder();

    void evidenceThatCannotBeWrittenEndsK4Call_data();
    void evidenceThatCannotBeWrittenEndsK4Call();
    void aScriptOnStandardInputIsCalledLineByLine();
    void appendedRunsReplayAsTheyWereMade();
    void aTraceReplayedIntoItselfEnds();
    void codesByTheirNamesMakeTheSameCall_data();
    void codesByTheirNamesMakeTheSameCall();
    void aScriptFileTellsEveryWrongLine_data();
    void aScriptFileTellsEveryWrongLine();
    void jsonLinesOfAScriptCarryTheirLines();
    void whatTheLibrarySaysCannotPassForK4CallsOwnLines_data();
    void whatTheLibrarySaysCannotPassForK4CallsOwnLines();
    void inProcessTheStatusIsTheOneTheCallsEarned_data();
    void inProcessTheStatusIsTheOneTheCallsEarned();
    void helpOfAnEntryGivesEachParameterWithItsDefault();

private:
    // The misbehaving library's faults for the next k4call; gives an empty trace file's name.
    QString planFaults(const QByteArray &faults);

    // One folder serves the whole test object, so the plan and the trace have the same two paths
    // in every test that plans faults. The folder and its content are deleted with the object.
    QTemporaryDir m_plan;
};

// The `shown` column is only the beginning of what the second call prints. Rows such as "state" or
// "time stamp" stop right before a value, and "directory" lists 7 of the 14 numbers it counts, so
// what follows is left unchecked.
void K4CallTest::eachEntryPointAgainstTheSimulator_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // the lines after the connection's "OK"

    // Block n holds n + 3 i in byte i; the inputs hold 37 i.
    QTest::newRow("unload") << "UnloadConnection_ex6 connectionNumber=1" << 0
                            << "UnloadConnection_ex6: OK\n";
    // A code other than zero does not by itself make a failure. Unloading a connection that is not
    // open gives 28720, which is 0x7030 (7 * 4096 + 48), yet the line still says OK and the status
    // stays 0. The same code from `mb_bittest` is an error with status 1.
    QTest::newRow("unload, not open")
        << "Unload cn=9" << 0 << "UnloadConnection_ex6: OK, 28720 (0x7030)\n";
    QTest::newRow("error text") << "GetErrorMessage code=28720" << 0
                                << "GetErrorMessage_ex6: OK\nkeine Verbindung / no connection\n";
    QTest::newRow("db read") << "db_read blockNumber=1 amount=4" << 0
                             << "db_read_ex6: OK\namount: 4\n 1 4 7 10\n";
    // The amount counts elements, not bytes. Type code 4 is WORD, so two elements are four bytes,
    // and block 2 holds 2 + 3 i in byte i: 2, 5, 8, 11.
    QTest::newRow("db read, words")
        << "db_read bn=2 dtc=4 a=2" << 0 << "db_read_ex6: OK\namount: 2\n 2 5 8 11\n";
    QTest::newRow("db read, no block")
        << "db_read bn=3 a=1" << 1
        << "db_read_ex6: 0x7054 Datenbaustein nicht vorhanden / data "
           "block does not exist\n";
    // No buffer is given, so the bytes shown are k4call's default content for a buffer to be
    // written, where byte i holds i. Three elements of the default type BYTE give 0 1 2.
    QTest::newRow("db write") << "db_write bn=2 a=3" << 0
                              << "db_write_ex6: OK\namount: 3\n 0 1 2\n";
    QTest::newRow("field read") << "field_read ftc=101 a=3" << 0
                                << "field_read_ex6: OK\n 0 37 74\n";
    QTest::newRow("field write") << "field_write ftc=109 a=2" << 0 << "field_write_ex6: OK\n 0 1\n";
    QTest::newRow("order number") << "as_info" << 0 << "as_info_ex6: OK\nVM6-CPU 64-0K4T-0A01\n";
    QTest::newRow("state") << "as_zustand" << 0 << "as_zustand_ex6: OK\nstate: ";
    QTest::newRow("directory") << "db_buch" << 0
                               << "db_buch_ex6: OK\ncount: 14\n1\n2\n10\n20\n100\n256\n300\n";
    QTest::newRow("diagnostic buffer") << "read_diag_buf" << 0 << "read_diag_buf_ex6: OK\ncount: ";
    QTest::newRow("time stamp") << "bst_read_diag btc=14 bn=1" << 0
                                << "bst_read_diag_ex6: OK\nhour ";
    QTest::newRow("statistics") << "bst_read_stat blockTypeCode=14" << 0
                                << "bst_read_stat_ex6: OK\nblock 1: 14 0 1 0 ";
    QTest::newRow("set bit") << "mb_setbit mbn=3 bn=2 v=1" << 0 << "mb_setbit_ex6: OK\n";
    QTest::newRow("test bit") << "mb_bittest mbn=3 bn=2" << 0 << "mb_bittest_ex6: OK\nvalue: 0\n";
}

// Each row gets a process of its own, hence a fresh controller, so what a write row changes cannot
// show in a read row. The script opens connection 1 first because most of the entry points fail
// without one. As that line succeeds, the expected status is the one earned by the second line.
void K4CallTest::eachEntryPointAgainstTheSimulator()
{
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QString, shown);
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--script"), QStringLiteral("-")},
               "LoadConnection_ex6 connectionNumber=1\n" + call.toUtf8() + '\n');
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // Checked after the error output, so a refused script fails with its message instead of a bare
    // number.
    QCOMPARE(run.status, status);
    // Each result begins with the number of the script's line that made it.
    const QString connected = QStringLiteral("1: LoadConnection_ex6: OK\n2: ");
    QVERIFY2(run.out.startsWith(connected + shown), qPrintable(run.out));
}

void K4CallTest::aScriptKeepsItsConnectionAcrossLines()
{
    // Alone, a call finds no connection: every process starts with a fresh controller (found in
    // its folder beside k4call, as K4 Test finds it).
    const Run alone = K4Call({QStringLiteral("--simulator"), QStringLiteral("mb_bittest")});
    // The call comes from the command line, so its result has no line number in front, unlike the
    // results of a script below.
    QCOMPARE(alone.status, 1);
    QCOMPARE(alone.out,
             QStringLiteral("mb_bittest_ex6: 0x7030 keine Verbindung / no connection\n"));

    const Run script =
        K4Call(kSimulator + QStringList{QStringLiteral("--script"), QStringLiteral("-")},
               "# set a marker bit, then read it back\n"
               "LoadConnection cn=1\n"
               "\n"
               "mb_setbit markerByteNumber=3 bitNumber=2 value=1   # on\n"
               "mb_bittest mbn=3 bn=2\n");
    QCOMPARE(script.status, 0);
    // Comments and blank lines count: a result's number is its line in the script.
    QCOMPARE(script.out, QStringLiteral("2: LoadConnection_ex6: OK\n4: mb_setbit_ex6: OK\n"
                                        "5: mb_bittest_ex6: OK\nvalue: 1\n"));
}

// `message` is a fragment that has to occur somewhere in the error output. `script` is the content
// of the file that a lone "@" among the arguments stands for, and rows without an "@" leave it
// empty.
void K4CallTest::badValuesAreRefusedWithoutACall_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");

    // The words are split at every single space, so a value with a space in it cannot be written
    // this way. Splitting an empty string would also give one empty word, which is why the "no
    // call" row passes an empty list.
    const auto call = [](const char *words) {
        return QString::fromUtf8(words).split(u' ');
    };
    // The limits are tried one step outside the range: 32768 and -32769 for a signed 16-bit value,
    // -1 and 256 for an unsigned byte, 2147483648 for a signed 32-bit one. A value that wrapped
    // around silently would reach the library as another number.
    QTest::newRow("S16 too big") << call("db_read bn=32768") << QByteArray()
                                 << "blockNumber: \"32768\" is not a number from -32768 to 32767";
    QTest::newRow("S16 too small")
        << call("db_read blockNumber=-32769") << QByteArray() << "blockNumber: \"-32769\"";
    QTest::newRow("U8 negative") << call("db_read dtc=-1") << QByteArray()
                                 << "dataTypeCode: \"-1\" is not a number from 0 to 255";
    QTest::newRow("U8 too big") << call("mb_setbit v=256") << QByteArray() << "value: \"256\"";
    QTest::newRow("S32 too big") << call("field_read a=2147483648") << QByteArray()
                                 << "amount: \"2147483648\"";
    QTest::newRow("plus sign") << call("db_read bn=+1") << QByteArray() << "blockNumber: \"+1\"";
    QTest::newRow("empty") << call("db_read bn=") << QByteArray() << "blockNumber: \"\"";
    QTest::newRow("fraction") << call("db_read a=1.5") << QByteArray() << "amount: \"1.5\"";
    QTest::newRow("text outside the code page")
        << call("LoadConnection apn=K4\u03a9") << QByteArray() << "accessPointName: ";
    QTest::newRow("bytes") << call("LoadConnection record=0g") << QByteArray() << "record: \"0g\"";
    // The limit is 1048576 bytes, or 2 to the power of 20, and the row asks for one more.
    QTest::newRow("too many bytes") << call("db_read bufferLength=1048577") << QByteArray()
                                    << "bufferLength: at most 1048576 bytes";
    QTest::newRow("bytes beyond the buffer's length")
        << call("db_write bn=2 a=3 buffer=0102030405 bufferLength=2") << QByteArray()
        << "buffer: 5 bytes given, more than the 2 that bufferLength offers";
    // The call gives no `recordLength`, so its default of 9 applies. Twenty hex digits are ten
    // bytes, one too many, which shows that given bytes are measured against a default length just
    // as against one that was typed.
    QTest::newRow("bytes beyond the record's length")
        << call("LoadConnection cn=1 record=00000000000000000000") << QByteArray()
        << "record: 10 bytes given, more than the 9 that recordLength offers";
    // 0x10000 is 65536, which needs 17 bits. Hex digits may set the top bit of a signed value, as
    // 0xFFFFFFFF does for -1 in a 32-bit parameter, but they may not go beyond its width.
    QTest::newRow("hex too big") << call("db_read bn=0x10000") << QByteArray()
                                 << "blockNumber: \"0x10000\" is not a number from -32768 to 32767";
    QTest::newRow("hex without digits")
        << call("db_read bn=0x") << QByteArray() << "blockNumber: \"0x\" is not a number";
    QTest::newRow("hex, not a digit") << call("mb_setbit v=0xg") << QByteArray()
                                      << "value: \"0xg\" is not a number from 0 to 255";
    // The longest wait is 2147483647 milliseconds, the largest signed 32-bit number. In whole
    // seconds 2147483 still fits, while 2147484 makes 2147484000 milliseconds and does not.
    QTest::newRow("--timeout beyond the longest")
        << call("--timeout 2147484 as_info") << QByteArray()
        << "--timeout: \"2147484\" is more than the longest wait, 2147483.647 seconds";
    // Without this check `--json` would be taken as the name of the trace file, and the user would
    // be told of a missing file instead of a missing argument.
    QTest::newRow("an option taken for a value")
        << call("--stats --json trace.jsonl") << QByteArray()
        << "--stats takes a trace file; --json is an option";
    QTest::newRow("an option taken for a script")
        << call("--script --simulator as_info") << QByteArray()
        << "--script takes a script file; --simulator is an option";
    QTest::newRow("replay and script") << call("--replay x --script y") << QByteArray()
                                       << "--script and --replay exclude each other";
    QTest::newRow("a call and a script")
        << call("--script y as_info") << QByteArray() << "a call and --script exclude each other";
    QTest::newRow("help of no entry")
        << call("--help db_delete") << QByteArray() << "no entry point \"db_delete\"";
    QTest::newRow("unknown parameter")
        << call("db_read count=1") << QByteArray() << "db_read_ex6 has no parameter \"count\"";
    // The short and the long name mean the same parameter, so giving one of each counts as giving
    // it twice.
    QTest::newRow("twice") << call("db_read bn=1 blockNumber=2") << QByteArray()
                           << "blockNumber: given twice";
    QTest::newRow("unknown entry")
        << call("db_delete") << QByteArray() << "no entry point \"db_delete\"";
    // A beginning is enough to name an entry point only if it fits exactly one. `db` fits
    // `db_read`, `db_write` and `db_buch`, so it is refused and not settled by order.
    QTest::newRow("ambiguous entry") << call("db") << QByteArray() << "\"db\" begins more than one";
    QTest::newRow("unknown code name")
        << call("db_read dtc=QWORD") << QByteArray()
        << "dataTypeCode: \"QWORD\" is not a number from 0 to 255, nor one of BYTE, WORD, DWORD";
    // Names of codes may be shortened in the same way, and upper and lower case are alike. `f`
    // fits both FB and FC, while `d` would be accepted as DB.
    QTest::newRow("ambiguous code name")
        << call("bst_read_stat btc=f") << QByteArray()
        << "blockTypeCode: \"f\" begins more than one name: FB, FC";
    // WORD is a name known for `dataTypeCode`. Each parameter has its own list of names, so it
    // means nothing for `fieldTypeCode`.
    QTest::newRow("code name of another parameter")
        << call("field_read ftc=WORD") << QByteArray() << "fieldTypeCode: \"WORD\" is not";
    QTest::newRow("no call") << QStringList() << QByteArray() << "give one call";
    QTest::newRow("unknown option")
        << call("--verbose as_info") << QByteArray() << "Unknown option 'verbose'";
    // A file is checked whole before its first call (standard input: scriptFromStandardInput).
    QTest::newRow("script file, third line")
        << call("--script @") << QByteArray("LoadConnection cn=1\nas_info\nmb_bittest bn=300\n")
        << "script.txt, line 3: bitNumber: \"300\"";
    QTest::newRow("script file, broken last line")
        << call("--script @") << QByteArray("LoadConnection cn=1\nas_info\nas_zustand state=")
        << "script.txt, line 3: state: \"\"";
    // The length has to be passed, because a QByteArray made from a plain literal would end at the
    // NUL. The position in the message counts from 1 within the line: `as_info` fills bytes 1 to
    // 7, so the NUL is byte 8.
    QTest::newRow("script, NUL byte")
        << call("--script @") << QByteArray("LoadConnection cn=1\nas_info\0\n", 30)
        << "script.txt, line 2: a NUL byte (at byte 8)";
    // A word of 100000 letters checks that a message quotes only the beginning of what it refuses.
    // The test also limits the error output to under 400 characters.
    QTest::newRow("script, a long word quoted short")
        << call("--script @") << "as_info " + QByteArray(100000, 'x') + '\n'
        << "script.txt, line 1: \"xxxxxxxx";
    // Traces that are refused whole: nothing is called.
    const QByteArray zustand = R"({"seq":1,"event":"call","time":"2026-12-22T10:00:00.000000Z",)"
                               R"("entry":"as_zustand_ex6","inputs":{"state":0}})"
                               "\n";
    // This result carries the same `seq` and entry as the call above, and so belongs to it. Rows
    // below put these lines together or damage one of them, each time on a fresh copy, so the
    // originals stay whole for the next row.
    const QByteArray zustandResult = R"({"seq":1,"event":"result","entry":"as_zustand_ex6",)"
                                     R"("code":0,"outputs":{"state":0},"durationMicros":1})"
                                     "\n";
    const QByteArray run = R"({"event":"run","time":"2026-12-22T10:00:00.000000Z","tool":"k4call",)"
                           R"("version":"1.0.0","library":"x","place":"host","pid":1})"
                           "\n";
    QTest::newRow("empty trace") << call("--replay @") << QByteArray()
                                 << "trace.txt holds no call to replay";
    // Blank lines are passed over and a run line is not a call, so the file has content and still
    // nothing to replay.
    QTest::newRow("trace of a run without calls")
        << call("--replay @") << "\n  \n" + run << "trace.txt holds no call to replay";
    // A line cut short and another run appended after it (a last line cut short is read up to
    // it: tst_k4call_evidence).
    QTest::newRow("trace, a line cut short before more lines")
        << call("--replay @") << run + zustand + zustandResult + R"({"seq":2,"event":"ca)" + run
        << "trace.txt, line 4: not a JSON object (";
    // The call line ends with "}}", which closes its inputs and then the line itself. Replacing
    // that pair puts one more member inside the inputs and leaves the JSON valid, so the refusal
    // is about the unknown name.
    QTest::newRow("trace, unknown input")
        << call("--replay @") << QByteArray(zustand).replace("}}", R"(,"status":1}})")
        << "trace.txt, line 1: as_zustand_ex6 has no input \"status\"";
    // A call or result that lacks a parameter is read at its default (tst_k4call_evidence).
    QTest::newRow("trace, input too big")
        << call("--replay @") << QByteArray(zustand).replace(R"("state":0)", R"("state":256)")
        << "trace.txt, line 1: state: not a number from 0 to 255";
    QTest::newRow("trace, result without outputs")
        << call("--replay @")
        << zustand + QByteArray(zustandResult).replace(R"(,"outputs":{"state":0})", "")
        << "trace.txt, line 2: a result of as_zustand_ex6 without its \"outputs\"";
    QTest::newRow("trace, result without its call")
        << call("--replay @") << zustandResult + zustand
        << "trace.txt, line 1: a result of as_zustand_ex6 (seq 1) without its call line";
    QTest::newRow("trace, text without its hex")
        << call("--replay @")
        << QByteArray(R"({"seq":1,"event":"call","entry":"LoadConnection_ex6","inputs":)"
                      R"({"accessPointName":{"text":"K4ONLINE"},"connectionNumber":1,)"
                      R"("record":"000000000000000000","recordLength":9}})")
        << "trace.txt, line 1: accessPointName: a text without its \"hex\"";
    QTest::newRow("trace, an entry name with a NUL and an escape")
        << call("--replay @")
        << QByteArray(zustand).replace("as_zustand_ex6", R"(as\u0000zu\u001b[2J)")
        << R"(trace.txt, line 1: no entry point "as\x00zu\x1b[2J")";
    // Here the byte in the file is a real NUL, found before the line is read as JSON. Seventy
    // bytes come before the entry's name and two more are its letters `as`, which makes the NUL
    // byte 73.
    QTest::newRow("trace, NUL byte")
        << call("--replay @") << QByteArray(zustand).replace("as_zustand", QByteArray("as\0", 3))
        << "trace.txt, line 1: a NUL byte (at byte 73)";
    QTest::newRow("trace, a long entry name quoted short")
        << call("--replay @")
        << QByteArray(zustand).replace("as_zustand_ex6", QByteArray(100000, 'x'))
        << "trace.txt, line 1: no entry point \"xxxxxxxx";
    // The number in quotes is a JSON string, and it is not converted, so "3" is refused just as 0
    // is in the next row.
    QTest::newRow("trace, script line not a number")
        << call("--replay @")
        << QByteArray(zustand).replace(R"("event":"call")", R"("event":"call","scriptLine":"3")")
        << "trace.txt, line 1: \"scriptLine\" is not a line number (1 or more)";
    QTest::newRow("trace, script line 0")
        << call("--replay @")
        << zustand + QByteArray(zustandResult)
                         .replace(R"("event":"result")", R"("event":"result","scriptLine":0)")
        << "trace.txt, line 2: \"scriptLine\" is not a line number (1 or more)";
    QTest::newRow("trace, unknown event")
        << call("--replay @") << QByteArray(zustand).replace(R"("call")", R"("cal")")
        << "trace.txt, line 1: \"event\" is \"cal\", not";
    // The empty piece between the two commas is skipped, and `blockNumber` is refused because it
    // is an input. The trace file in this row is empty, yet the message is about `--ignore`: the
    // list is checked before the trace is found to hold no call.
    QTest::newRow("--ignore, no such output")
        << call("--replay @ --ignore buffer,,blockNumber") << QByteArray()
        << "--ignore: no entry point has an output \"blockNumber\" (there are code, ";
    QTest::newRow("--ignore, no such entry")
        << call("--replay @ --ignore db_reed.buffer") << QByteArray()
        << "--ignore: no entry point \"db_reed\"";
    QTest::newRow("--ignore, not an output of the entry")
        << call("--replay @ --ignore as_info_ex6.buffer") << QByteArray()
        << "--ignore: as_info_ex6 has no output \"buffer\" (it has code, record, spare)";
}

// The same words have to hold for each row: status 2, one short message that opens with the
// program's name, nothing on standard output and nothing in the trace.
void K4CallTest::badValuesAreRefusedWithoutACall()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    // @ stands for a script (or trace) file that holds `script`.
    const QString file = folder.filePath(QString::fromLatin1(
        arguments.contains(QStringLiteral("--replay")) ? "trace.txt" : "script.txt"));
    // Only an argument that is exactly "@" is replaced, and the file is written at that moment.
    // `QFETCH` gave this function its own copy of the list, so changing the words here does not
    // touch the table.
    for (QString &argument : arguments) {
        if (argument == QStringLiteral("@")) {
            WriteFile(file, script);
            argument = file;
        }
    }
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--trace"), trace} + arguments, script);
    QVERIFY2(run.status == 2,
             qPrintable(QStringLiteral("status %1: %2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: ")) && run.err.contains(message),
             qPrintable(run.err));
    QVERIFY2(run.err.size() < 400, qPrintable(run.err)); // a long word is not written back whole
    QCOMPARE(run.out, QString());
    // A run writes its own line before its first call. An empty trace therefore says more than
    // that no call was made: the refusal came before the run was even recorded.
    QCOMPARE(FileContents(trace), QByteArray()); // no call was made
}

// `db_read` is called without a connection so that it fails on purpose. That gives five lines to
// compare: the run, the call, its result, then the call and the result of the error text's lookup.
void K4CallTest::jsonLinesAreTheTracesFormat()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--json"), QStringLiteral("--trace"), trace,
                                        QStringLiteral("db_read"), QStringLiteral("bn=1"),
                                        QStringLiteral("a=2"), QStringLiteral("bl=4")});
    QCOMPARE(run.status, 1);
    // The failed call, then the failure report's lookup of its text; the same in the trace.
    const QRegularExpression clocks(
        QStringLiteral("\"time\":\"[^\"]*\",|,\"durationMicros\":\\d+"));
    // The times and durations are cut out together with one neighbouring comma, so that what is
    // left of the two texts can be compared as it stands. `remove` changes these two copies only,
    // and `run.out` is still complete for the parsing below.
    QString printed = run.out, written = QString::fromUtf8(FileContents(trace));
    QCOMPARE(printed.remove(clocks), written.remove(clocks));
    QList<QJsonObject> lines = JsonLines(run.out.toUtf8());
    QCOMPARE(lines.size(), 5);
    // The run's own line first: who called which library, where.
    const QJsonObject run0 = lines.takeFirst();
    QCOMPARE(run0.value(u"event").toString(), QStringLiteral("run"));
    QCOMPARE(run0.value(u"tool").toString(), QStringLiteral("k4call"));
    QVERIFY(!run0.value(u"version").toString().isEmpty());
    // Comparing as QFileInfo treats two spellings of one path as the same file, where comparing
    // the strings would fail on a mere difference in writing.
    QCOMPARE(QFileInfo(run0.value(u"library").toString()),
             QFileInfo(QStringLiteral(K4_SIMULATOR_PATH)));
    QCOMPARE(run0.value(u"place").toString(), QStringLiteral("host")); // as by default
    QVERIFY(run0.value(u"pid").toInteger() > 0);
    // The name each entry point was found by: every entry, the simulated controller's plain.
    const QJsonObject names = run0.value(u"exportNames").toObject();
    // The equal count and the loop work together. The loop shows that no entry is missing from the
    // object, and the count that nothing else is in it.
    QCOMPARE(names.size(), qsizetype(std::size(k4::kEntries)));
    for (const k4::EntryInfo &entry : k4::kEntries) {
        const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        QCOMPARE(names.value(name).toString(), name);
    }
    // With the run's line taken off, index 1 is the result of `db_read` and index 2 the call that
    // looks up its code.
    QCOMPARE(lines[1].value(u"code").toInt(), 28720);
    // Outputs are recorded for a failed call too. The buffer is written as hex, two digits a byte,
    // so the four bytes of `bl=4` become eight zeros, and `amount` still has the 2 it was given.
    QCOMPARE(
        lines[1].value(u"outputs").toObject(),
        QJsonObject({{"amount", 2}, {"bufferLength", 4}, {"spare", 0}, {"buffer", "00000000"}}));
    QCOMPARE(lines[2].value(u"inputs").toObject(),
             QJsonObject({{"code", 28720}, {"bufferLength", 256}}));
}

// Shows that a call's line is in the file before the library is entered. If k4call wrote it only
// when the call came back, a hang or a kill would lose the very inputs that led to it.
void K4CallTest::callKilledWhileTheLibraryHangsLeavesItsInputs()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    QProcess process;
    // In process: a host that outlives the k4call killed here is the library host's own matter.
    process.start(QStringLiteral(K4CALL_PATH),
                  kChanged + QStringList{QStringLiteral("--in-process"), QStringLiteral("--trace"),
                                         trace, QStringLiteral("--script"), QStringLiteral("-")});
    QVERIFY(process.waitForStarted());
    process.write("LoadConnection cn=4\nas_zustand state=7\nas_info\n");
    // Nothing runs an event loop here, so the script has to be pushed out by waiting for it.
    // Closing the channel tells k4call that no more lines will come.
    process.closeWriteChannel();
    process.waitForBytesWritten();
    QDeadlineTimer deadline(30000);
    // Four lines are awaited: the run, the call and the result of `LoadConnection`, and the call
    // of `as_zustand`. If they do not appear within 30 seconds the loop gives up, and the count of
    // lines below makes the test fail.
    while (FileContents(trace).count('\n') < 4 && !deadline.hasExpired())
        QThread::msleep(10);
    QThread::msleep(100); // well inside the call that never returns
    process.kill();
    // The trace is read only after the process is gone, so no line can be added between reading
    // and checking.
    QVERIFY(process.waitForFinished());

    const QList<QJsonObject> lines = CallLines(FileContents(trace));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1].value(u"event").toString(), QStringLiteral("result"));
    QCOMPARE(lines[2].value(u"event").toString(), QStringLiteral("call"));
    QCOMPARE(lines[2].value(u"seq").toInt(), 2);
    QCOMPARE(lines[2].value(u"entry").toString(), QStringLiteral("as_zustand_ex6"));
    QCOMPARE(lines[2].value(u"inputs").toObject(), QJsonObject({{"state", 7}}));

    // Replayed, the call that did not return is reported as such.
    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.status, 1);
    QVERIFY2(replay.out.contains(QStringLiteral(
                 "seq 2 as_zustand_ex6 (line 4): no result was recorded (the call did not "
                 "return); now 0 (0x0)\n")),
             qPrintable(replay.out));
}

// The session writes block 2 and then reads it back, so the replay agrees only if it makes the
// calls in their order in one library. It also contains a failure, to show that an error which
// comes back the same is agreement.
void K4CallTest::replayAgreesWithAnUnchangedSession()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("session.jsonl"));
    const QByteArray session = "LoadConnection cn=1\n"
                               "db_write bn=2 a=8\n"
                               "db_read bn=2 a=8\n"
                               "db_read bn=3 a=1\n" // fails: and its text is looked up
                               "db_buch\n"
                               "as_info\n"
                               "mb_setbit mbn=1 bn=1 v=1\n"
                               "mb_bittest mbn=1 bn=1\n";
    const Run recorded =
        K4Call(kSimulator + QStringList{QStringLiteral("--trace"), trace,
                                        QStringLiteral("--script"), QStringLiteral("-")},
               session);
    QCOMPARE(recorded.status, 1);
    // Eight lines of script make nine calls, since the failed `db_read` is followed by the lookup
    // of its text. Two trace lines for each make 18.
    QCOMPARE(CallLines(FileContents(trace)).size(), 18);

    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.out, QStringLiteral("9 calls replayed: all agree\n"));
    // The recorded session ended with 1 because one call failed. The replay gives 0, because its
    // status tells whether the answers agree and not whether the calls succeeded.
    QCOMPARE(replay.status, 0);
    const Run json = K4Call(
        kSimulator + QStringList{QStringLiteral("--replay"), trace, QStringLiteral("--json")});
    QCOMPARE(json.status, 0);
    QCOMPARE(JsonLines(json.out.toUtf8()),
             QList<QJsonObject>({QJsonObject{{"replayed", 9}, {"differing", 0}}}));
}

// One trace is replayed three times against a library that fills the buffer differently, changes
// its length and lacks an entry point: as text, as JSON, and with the differences ignored.
void K4CallTest::replayReportsWhatAChangedLibraryAnswers()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("session.jsonl"));
    const Run recorded =
        K4Call(kSimulator + QStringList{QStringLiteral("--trace"), trace,
                                        QStringLiteral("--script"), QStringLiteral("-")},
               "LoadConnection cn=1\ndb_read bn=1 a=2 bl=4\nas_info\n");
    QCOMPARE(recorded.status, 0);

    const Run replay = K4Call(kChanged + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.status, 1);
    QCOMPARE(replay.out,
             QStringLiteral("seq 2 db_read_ex6 (line 5): buffer: bytes differ from byte 0 (of 4 "
                            "recorded, 4 now): recorded 01040000, now eeee0000\n"
                            "seq 2 db_read_ex6 (line 5): bufferLength: recorded 2, now 4\n"
                            "seq 3 as_info_ex6 (line 7): code: recorded 0 (0x0), now no call (the "
                            "entry point is missing)\n"
                            "3 calls replayed: 2 differ\n"));

    const Run json =
        K4Call(kChanged + QStringList{QStringLiteral("--replay"), trace, QStringLiteral("--json"),
                                      QStringLiteral("--ignore"), QStringLiteral("spare")});
    QCOMPARE(json.status, 1);
    const QList<QJsonObject> report = JsonLines(json.out.toUtf8());
    // Three differences and the closing sum. `spare` is ignored here although it did not differ,
    // so the report has to be the same as without the option.
    QCOMPARE(report.size(), 4);
    // A difference names the result's line.
    QCOMPARE(report[0], QJsonObject({{"seq", 2},
                                     {"line", 5},
                                     {"entry", "db_read_ex6"},
                                     {"name", "buffer"},
                                     {"recorded", "01040000"},
                                     {"now", "eeee0000"}}));
    QCOMPARE(report[1].value(u"name").toString(), QStringLiteral("bufferLength"));
    // `now` is present and null, not left out: the entry point is missing, so there is no code to
    // report. A reader can tell this from a code of 0.
    QCOMPARE(report[2], QJsonObject({{"seq", 3},
                                     {"line", 7},
                                     {"entry", "as_info_ex6"},
                                     {"name", "code"},
                                     {"recorded", 0},
                                     {"now", QJsonValue()}}));
    QCOMPARE(report[3], QJsonObject({{"replayed", 3}, {"differing", 2}}));

    // What is ignored agrees.
    const Run ignoring = K4Call(
        kChanged + QStringList{QStringLiteral("--replay"), trace, QStringLiteral("--ignore"),
                               QStringLiteral("db_read_ex6.buffer, bufferLength,as_info_ex6.code,"),
                               QStringLiteral("--ignore"), QStringLiteral(" record , spare")});
    // A name with an entry in front is ignored for that entry alone, a plain name wherever it
    // occurs. Blanks around the commas, a comma at the end and a second `--ignore` are accepted
    // too. With `as_info_ex6.code` ignored, even the missing entry point counts as agreement.
    QCOMPARE(ignoring.out, QStringLiteral("3 calls replayed: all agree\n"));
    QCOMPARE(ignoring.status, 0);
}

// The trace is made by hand from a real one, because the simulator completes its calls. A good
// pair of lines is recorded first, and the result is then rewritten into one that tells of an
// ended process.
void K4CallTest::replayTellsACallThatDidNotCompleteWhenRecorded()
{
    const Run recorded = K4Call(kSimulator + QStringList{QStringLiteral("--json"),
                                                         QStringLiteral("LoadConnection_ex6"),
                                                         QStringLiteral("connectionNumber=1")});
    QCOMPARE(recorded.status, 0);
    QList<QJsonObject> lines = CallLines(recorded.out.toUtf8());
    QCOMPARE(lines.size(), 2);
    // As K4 Test records a call during which the library's process ended.
    lines[1].remove(QStringLiteral("code"));
    // A result without its outputs is otherwise refused as a broken trace. Here `notCompleted`
    // takes their place, so the file has to be accepted.
    lines[1].remove(QStringLiteral("outputs"));
    lines[1].insert(QStringLiteral("notCompleted"),
                    QStringLiteral("LoadConnection_ex6 did not complete: the library's process "
                                   "ended (segmentation fault).\n\nConnections are gone."));
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("ended.jsonl"));
    QFile file(trace);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QJsonObject &line : lines)
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    file.close();

    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.status, 1);
    // The recorded reason contains a blank line. The report joins it into a single line with a
    // space, so that one difference stays one line of output. That the call succeeds now does not
    // help: it still counts as differing.
    QCOMPARE(replay.out, QStringLiteral("seq 1 LoadConnection_ex6 (line 2): the call did not "
                                        "complete when recorded (LoadConnection_ex6 did not "
                                        "complete: the library's process ended (segmentation "
                                        "fault). Connections are gone.); now 0 (0x0)\n"
                                        "1 call replayed: 1 differs\n"));
}

// The same calls are replayed twice, with and without the line that opens the run. Only the error
// output may change: the missing line is told there, while the answers and the status stay as they
// were.
void K4CallTest::aTraceWithoutItsRunLineReplaysAndSaysSo()
{
    QTemporaryDir folder;
    const QString whole = folder.filePath(QStringLiteral("whole.jsonl"));
    const Run recorded =
        K4Call(kSimulator + kScript + QStringList{QStringLiteral("--trace"), whole},
               "LoadConnection_ex6 cn=1\ndb_read_ex6 bn=1 amount=4\n");
    QCOMPARE(recorded.status, 0);
    const Run replayed = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), whole});
    QCOMPARE(replayed.out, QStringLiteral("2 calls replayed: all agree\n"));
    QCOMPARE(replayed.err, QString());

    // Its calls replay as one run; what is missing is told, naming the file.
    const QString headless = folder.filePath(QStringLiteral("headless.jsonl"));
    QFile file(headless);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Splitting, leaving out the first piece and joining again removes just the first line. The
    // empty piece after the last newline is kept by this, so the file still ends with a whole
    // line.
    file.write(FileContents(whole).split('\n').mid(1).join('\n'));
    file.close();
    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), headless});
    QCOMPARE(replay.status, 0);
    QCOMPARE(replay.out, QStringLiteral("2 calls replayed: all agree\n"));
    QCOMPARE(replay.err,
             QStringLiteral("k4call: %1: no run line before the call at line 1: the calls up to "
                            "the next run line are replayed as one run, in a fresh library (a "
                            "trace cut from within a run lacks the calls that opened its "
                            "connections)\n")
                 .arg(headless));
}

// The call that breaks here is not in the script. `db_read` fails in the ordinary way, k4call asks
// for the text of its code, and that lookup crashes. This has to end the script with 3, like a
// crash in a call the user wrote, and not pass as a plain failure with 1.
void K4CallTest::aFailureReportThatDoesNotCompleteEndsTheScript()
{
    const QString trace = planFaults("GetErrorMessage_ex6 crash");
    // Refused without a connection, so the failure report looks up the code's text.
    const Run run = K4Call(kMisbehaving + kScript + QStringList{QStringLiteral("--trace"), trace},
                           "db_read bn=1 a=4\nas_zustand\n");
    // Cleared before the first check, because a failed check returns from the function at once. A
    // plan left in the environment would otherwise be inherited by the k4call processes of later
    // tests.
    qunsetenv("K4_FAULT_PLAN");
    QCOMPARE(run.status, 3);
    QVERIFY2(run.out.startsWith(QStringLiteral("1: db_read_ex6: 0x")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral(" GetErrorMessage_ex6 did not complete: the "
                                             "library's process ended (")),
             qPrintable(run.out));
    // One line of output means that `as_zustand` was not called. The failure of `db_read` is still
    // printed, with the reason for the missing text in the place of the text.
    QCOMPARE(run.out.count(u'\n'), 1);
    QVERIFY2(run.err.startsWith(
                 QStringLiteral("k4call: -, line 1: GetErrorMessage_ex6 did not complete")),
             qPrintable(run.err));
    // The lookup's result line tells it, and no call follows.
    const QList<QJsonObject> lines = CallLines(FileContents(trace));
    // Two calls with two lines each: `db_read`, then the lookup. The last line is the result that
    // carries the reason.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[3].value(u"entry").toString(), QStringLiteral("GetErrorMessage_ex6"));
    QVERIFY(lines[3].contains(u"notCompleted"));
}

// Each row breaks `db_read` in another way, by a crash, by writing past its buffer and by not
// coming back in time. `arguments` go in front of `--replay`, and `reason` has to occur in the
// message.
void K4CallTest::aReplayedCallThatDoesNotCompleteEndsTheReplay_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("it crashes") << QByteArray("db_read_ex6 crash") << QStringList() << kCrash;
    // `db_read` offers 1024 bytes by default, and the fault writes one more. The call itself comes
    // back, so only a check of the memory around the buffer can tell.
    QTest::newRow("it writes past its buffer, --json")
        << QByteArray("db_read_ex6 memset 1") << QStringList{"--json"}
        << "wrote 1 byte beyond the 1024 bytes offered";
    QTest::newRow("--timeout 1, it sleeps 20 s")
        << QByteArray("db_read_ex6 delay 20000") << QStringList{"--timeout", "1"}
        << "ended after the 1 s allowed";
}

void K4CallTest::aReplayedCallThatDoesNotCompleteEndsTheReplay()
{
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("session.jsonl"));
    // The trace is recorded from the simulator, so it holds three good calls. The fault is planned
    // afterwards and meets only the replay, whose second call then fails to complete.
    const Run recorded =
        K4Call(kSimulator + kScript + QStringList{QStringLiteral("--trace"), trace},
               "LoadConnection cn=1\ndb_read bn=1 a=4\nUnloadConnection cn=1\n");
    QCOMPARE(recorded.status, 0);

    planFaults(faults);
    const Run replay =
        K4Call(kMisbehaving + arguments + QStringList{QStringLiteral("--replay"), trace});
    qunsetenv("K4_FAULT_PLAN");
    // As a script: the replay ends at the call, which is named with its reason, and nothing after
    // it is called or summed up.
    QCOMPARE(replay.status, 3);
    // Nothing is printed, not even with `--json`: the differences so far and the sum would make a
    // broken replay look like a finished one.
    QCOMPARE(replay.out, QString());
    const QString where =
        QStringLiteral("k4call: seq 2 db_read_ex6 (line 4 of %1): db_read_ex6 ").arg(trace);
    QVERIFY2(replay.err.startsWith(where), qPrintable(replay.err));
    QVERIFY2(replay.err.contains(reason), qPrintable(replay.err));
    QCOMPARE(replay.err.count(u'\n'), 1);
}

// The plan goes into a file and the file's name into the environment, which the k4call started
// next inherits. K4_FAULT_FORWARD is set to the simulator's path beside it. A second plan replaces
// the first, so one test can have one plan at a time, and the caller must unset K4_FAULT_PLAN when
// its run is over.
QString K4CallTest::planFaults(const QByteArray &faults)
{
    const QString plan = m_plan.filePath(QStringLiteral("plan"));
    QFile planFile(plan);
    // The checks of Qt Test return from a void function and cannot be used in one that gives a
    // string. Going on without a plan would test nothing, so the program is ended here.
    if (!m_plan.isValid() || !planFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fault plan");
    // The file is closed, and its content written out, when this function returns. That is early
    // enough, because the process that reads it is started by the caller afterwards.
    planFile.write(faults);
    qputenv("K4_FAULT_PLAN", QFile::encodeName(plan));
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
    const QString trace = m_plan.filePath(QStringLiteral("trace.jsonl"));
    // k4call appends to a trace that exists. Without removing the old one, the lines of an earlier
    // row would be counted with those of the next.
    QFile::remove(trace);
    return trace;
}

// `reason` lists pieces that must occur both in the error message and in the trace's
// `notCompleted` text. `cause` lists the fields that the same result line must carry for programs
// to read.
void K4CallTest::aCallThatDoesNotCompleteEndsTheScript_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("reason"); // on standard error and in the trace
    QTest::addColumn<QJsonObject>("cause");  // the trace's fields of it

    const QStringList host;
#if defined(_WIN32)
    // 3221225477 is 0xC0000005, the Windows code for an access violation. It is larger than a
    // signed 32-bit number can hold, so it is given as a 64-bit one. Elsewhere the same crash is
    // told as signal 11, the segmentation fault.
    const QJsonObject crashed{{"cause", "crashed"}, {"exception", qint64(3221225477)}};
#else
    const QJsonObject crashed{{"cause", "crashed"}, {"signal", 11}};
#endif
    QTest::newRow("the second call crashes")
        << QByteArray("db_read_ex6 crash") << host << 3
        << QStringList{"db_read_ex6 did not complete", kCrash, "Connections"} << crashed;
    QTest::newRow("the second call writes past its buffer")
        << QByteArray("db_read_ex6 memset 1") << host << 3
        << QStringList{"db_read_ex6 wrote 1 byte beyond the 1024 bytes offered for its buffer"}
        << QJsonObject{{"cause", "overran"}, {"parameter", "buffer"}, {"side", "beyond"},
                       {"bytes", 1},         {"offered", 1024},       {"trapped", false}};
    // The wait of 1 s is far shorter than the sleep of 20 s, so the call ends by the timeout and
    // not by itself. The trace gives the limit in milliseconds, 1000.
    QTest::newRow("--timeout 1, the second call sleeps 20 s")
        << QByteArray("db_read_ex6 delay 20000") << QStringList{"--timeout", "1"} << 3
        << QStringList{"db_read_ex6 did not complete", "ended after the 1 s allowed"}
        << QJsonObject{{"cause", "timedOut"}, {"limitMs", 1000}};
#if !defined(_WIN32) // where Wine would start its debugger for k4call itself
    // Its own process ends, but what it printed before is there.
    QTest::newRow("in process, the second call crashes")
        << QByteArray("db_read_ex6 crash") << QStringList{"--in-process"} << -1 << QStringList{}
        << QJsonObject{};
#endif
}

// The faulty call stands in the middle of the script. The line before it has to keep its result,
// and the line after it must leave no mark, neither in the output nor in the trace.
void K4CallTest::aCallThatDoesNotCompleteEndsTheScript()
{
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, reason);
    QFETCH(QJsonObject, cause);
    const QString trace = planFaults(faults);

    QElapsedTimer took;
    took.start();
    const Run run =
        K4Call(kMisbehaving + arguments + kScript + QStringList{QStringLiteral("--trace"), trace},
               "LoadConnection cn=1\ndb_read bn=1 a=4\nas_info\n");
    qunsetenv("K4_FAULT_PLAN");
    // Ten seconds are well below the 20 s that the sleeping library would take, so a k4call that
    // waited for it would fail here even if its messages were right.
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QStringLiteral("1: LoadConnection_ex6: OK\n"));
    // The call that did not complete, and none after it.
    const QList<QJsonObject> lines = CallLines(FileContents(trace));
    // `LoadConnection` leaves two lines and `db_read` its call, which makes three. Through the
    // host there is a fourth, the result with the reason. In process k4call dies together with the
    // library, so no one is left to write it.
    QCOMPARE(lines.size(), reason.isEmpty() ? 3 : 4);
    QCOMPARE(lines[2].value(u"entry").toString(), QStringLiteral("db_read_ex6"));
    // The in-process row ends here, as it has neither a message nor a result line that could be
    // checked.
    if (reason.isEmpty())
        return;
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: -, line 2: db_read_ex6 ")),
             qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 1);
    const QString recorded = lines[3].value(u"notCompleted").toString();
    for (const QString &word : reason) {
        QVERIFY2(run.err.contains(word), qPrintable(run.err + QStringLiteral(" lacks ") + word));
        QVERIFY2(recorded.contains(word), qPrintable(recorded + QStringLiteral(" lacks ") + word));
    }
    // Only the expected fields are looked up, so the line may carry others as well. A missing
    // field comes back as undefined and does not equal the expected value.
    for (auto field = cause.begin(); field != cause.end(); ++field)
        QCOMPARE(lines[3].value(field.key()), field.value());
}

// The library crashes after its call has returned, so no call can be blamed. The second line of
// the script has to be answered by a new host, and the user still has to learn that the first one
// is gone, with the connections it held.
void K4CallTest::aHostThatEndsBetweenCallsIsToldAndStartedAgain()
{
    const QString trace = planFaults("LoadConnection_ex6 crash-later 100\n");

    // The script comes line by line: the second line after the library's thread has crashed.
    QProcess process;
    process.start(QStringLiteral(K4CALL_PATH),
                  kMisbehaving + kScript + QStringList{QStringLiteral("--trace"), trace});
    QVERIFY(process.waitForStarted());
    process.write("LoadConnection cn=1\n");
    // The first result has to be complete before the pause begins, otherwise the crash could fall
    // into the call. `waitForReadyRead` does the reading, since the process has to be served while
    // waiting, and `canReadLine` tells when a whole line is there.
    QVERIFY(QTest::qWaitFor([&] { return process.canReadLine() || process.waitForReadyRead(100); },
                            10000));
    // Leaves the planned crash time to happen while k4call is waiting for input. Sent at once, the
    // second line could still reach the old host.
    QThread::msleep(500);
    process.write("LoadConnection cn=2\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    qunsetenv("K4_FAULT_PLAN");
    // Both calls succeeded, yet the library's process ended between them.
    QCOMPARE(process.exitCode(), 3);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("1: LoadConnection_ex6: OK\n2: LoadConnection_ex6: OK\n"));
    QVERIFY2(err.contains(QStringLiteral("The library's process ended (") + kCrash +
                          QStringLiteral(") while no call was waiting")),
             qPrintable(err));

    // The trace tells the new host before the call made against it.
    QStringList events;
    for (const QJsonObject &line : JsonLines(FileContents(trace)))
        events << line.value(u"event").toString();
    // The restart stands between the two pairs, which lets a replay begin a fresh library at the
    // same point. The events are read with `JsonLines`, as the run's own line is part of the
    // order.
    QCOMPARE(events, (QStringList{"run", "call", "result", "restart", "call", "result"}));
}

void K4CallTest::theLibraryBesideItIsLoadedFromItsOwnFolder_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::newRow("through the host") << QStringList();
    QTest::newRow("in process") << QStringList{QStringLiteral("--in-process")};
}

// The first half runs a copy in the folder that holds its library, the second a copy that has none
// beside it while one lies in the working directory. The rows repeat both with the library in
// k4call's own process, where the search is made by another program than the host.
void K4CallTest::theLibraryBesideItIsLoadedFromItsOwnFolder()
{
#if defined(_WIN32)
    QSKIP("a copy of k4call.exe needs the DLLs of the zip: its start test covers this there");
#endif
    QFETCH(QStringList, place);
    const QStringList call =
        place + QStringList{QStringLiteral("GetErrorMessage"), QStringLiteral("code=28720")};

    // Started from its own folder, as a file manager starts a program.
    QTemporaryDir beside;
    const QString copy = CopyOfK4Call(beside.path(), true);
    const Run own = K4CallFrom(call, copy, beside.path());
    QVERIFY2(own.err.isEmpty(), qPrintable(own.err));
    QCOMPARE(own.out,
             QStringLiteral("GetErrorMessage_ex6: OK\nkeine Verbindung / no connection\n"));
    QCOMPARE(own.status, 0);

    // A library that lies only in the working directory is not loaded, whatever the system's
    // search path says; k4call says how to call the simulated controller instead.
    QTemporaryDir alone, planted;
    const QString lonely = CopyOfK4Call(alone.path(), false);
    // The planted file has the exact name that k4call looks for and is a library that would work.
    // If it were loaded the call would succeed, so the refusal can only come from where k4call
    // looks.
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), planted.filePath(kLibraryFile)));
    const Run refused = K4CallFrom(call, lonely, planted.path());
    QCOMPARE(refused.status, 2);
    QCOMPARE(refused.out, QString());
    // The message has to name the folder of the program, which tells the user where the library
    // belongs, and offer the simulator as the way on.
    QVERIFY2(refused.err.contains(kLibraryFile + QStringLiteral(" could not be loaded")) &&
                 refused.err.contains(QDir(alone.path()).absolutePath()) &&
                 refused.err.contains(QStringLiteral("start it as: k4call --simulator")),
             qPrintable(refused.err));
}

// In `message` an "@" or "." stands for the trace's path, which is known only once the temporary
// folder exists. `fullAtLine` counts from 0 over the five lines of a run: the run, call 1, result
// 1, call 2, result 2.
void K4CallTest::evidenceThatCannotBeWrittenEndsK4Call_data()
{
    QTest::addColumn<QString>("trace");  // --trace, or none
    QTest::addColumn<QString>("output"); // standard output's file, or a pipe
    QTest::addColumn<bool>("json");
    // For a trace on a full disk: where in the run's lines the disk is full (-1: not).
    QTest::addColumn<int>("fullAtLine");
    QTest::addColumn<QString>("message");

    QTest::newRow("a trace that cannot be opened")
        << "."
        << "" << false << -1 << "The call trace cannot be written to .";
#if defined(Q_OS_UNIX)
    // A disk fills up through a limit on the file's size.
    QTest::newRow("a full trace, in the run's line")
        << "@"
        << "" << false << 0
        << "The call trace could not be written to @ (File too large); "
           "it lacks the line that opens this run and every call of it.";
    QTest::newRow("a full trace, in a call's line")
        << "@"
        << "" << false << 1
        << "The call trace could not be written to @ (File too large); it lacks call 1 "
           "(LoadConnection_ex6) and every call after it.";
    QTest::newRow("a full trace, in a result's line")
        << "@"
        << "" << false << 4
        << "The call trace could not be written to @ (File too large); it lacks the result of "
           "call 2 (as_info_ex6) and every call after it.";
    // /dev/full can be opened, but a write to it fails as on a full disk. The error therefore
    // shows at the first line and not at the opening.
    QTest::newRow("trace to /dev/full")
        << "/dev/full"
        << "" << false << -1
        << "The call trace could not be written to /dev/full (No space left on device); it lacks "
           "the line that opens this run";
    QTest::newRow("trace to a file under /proc")
        << "/proc/self/clear_refs"
        << "" << false << -1
        << "The call trace could not be written to /proc/self/clear_refs (Invalid argument)";
    QTest::newRow("output to /dev/full")
        << ""
        << "/dev/full" << false << -1
        << "standard output cannot be written (No space left on device); it lacks the result of "
           "LoadConnection_ex6 on line 1 of -.";
    QTest::newRow("--json to /dev/full")
        << ""
        << "/dev/full" << true << -1
        << "The call trace could not be written to standard output (No space left on device); it "
           "lacks the line that opens this run";
    QTest::newRow("output to a closed pipe")
        << ""
        << "|" << false << -1
        << "standard output cannot be written (Broken pipe); it lacks the result of "
           "LoadConnection_ex6 on line 1 of -.";
#endif
}

// Builds the arguments from the row, prepares a file limit or a broken pipe where one is asked
// for, runs the same two-line script and then checks how it ended. Evidence that is lost without a
// word would be worse than none, so k4call has to stop with 2 and say what is missing.
void K4CallTest::evidenceThatCannotBeWrittenEndsK4Call()
{
    QFETCH(QString, trace);
    QFETCH(QString, output);
    QFETCH(bool, json);
    QFETCH(int, fullAtLine);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QStringList arguments = kSimulator;
    const QByteArray script = "LoadConnection cn=1\nas_info\n";
    // Handed to `K4CallWith` along with the output. It stays empty in rows that need neither a
    // file limit nor a pipe.
    std::function<void()> prepare;
    QByteArray before; // what the trace held before the run
    const QString file = folder.filePath(QStringLiteral("trace.jsonl"));
    if (trace == QStringLiteral("@")) {
        // An earlier run, then a limit on the file's size in the middle of the line asked for.
        const Run earlier =
            K4Call(kSimulator + QStringList{QStringLiteral("--trace"), file,
                                            QStringLiteral("--script"), QStringLiteral("-")},
                   script);
        QCOMPARE(earlier.status, 0);
        before = FileContents(file);
        const QList<QByteArray> lines = before.split('\n');
        qint64 limit = before.size();
        for (int i = 0; i < fullAtLine; ++i)
            limit += lines[i].size() + 1;
        limit += lines[fullAtLine].size() / 2;
#if defined(Q_OS_UNIX)
        prepare = [limit] {
            // Both the soft and the hard limit are set. A write that would pass the limit then
            // fails with "File too large", the text the messages expect.
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            setrlimit(RLIMIT_FSIZE, &size);
        };
#else
        Q_UNUSED(limit);
#endif
        message.replace(u'@', QDir::toNativeSeparators(file));
        trace = file;
    }
    if (trace == QStringLiteral(".")) {
        trace = folder.path(); // a folder is no file to append to
        message.replace(u'.', QDir::toNativeSeparators(trace));
    }
    if (!trace.isEmpty())
        arguments << QStringLiteral("--trace") << trace;
    if (json)
        arguments << QStringLiteral("--json");
    arguments << QStringLiteral("--script") << QStringLiteral("-");
#if defined(Q_OS_UNIX)
    int reader = -1, writer = -1;
    // The reading end is closed before k4call starts, so no process can read from the pipe and
    // writing to it fails with "Broken pipe". `prepare` puts the writing end in the place of
    // standard output.
    if (output == QStringLiteral("|")) {
        int ends[2];
        QVERIFY(pipe(ends) == 0);
        reader = ends[0];
        writer = ends[1];
        close(reader); // nobody reads: every write fails
        prepare = [writer] {
            dup2(writer, STDOUT_FILENO);
        };
        // Emptied so that "|" is not taken for the name of an output file. The pipe takes over
        // that part.
        output.clear();
    }
#endif
    const Run run = K4CallWith(arguments, script, output, prepare);
#if defined(Q_OS_UNIX)
    // The test's own copy of the writing end. It has to stay open until the run is over, because
    // `prepare` duplicates it.
    if (writer >= 0)
        close(writer);
#endif
    QCOMPARE(run.status, 2);
    // Some rows give the whole message and others only its beginning, so either an exact match or
    // a matching start is accepted. In both cases it has to be one line.
    QVERIFY2(
        run.err == QStringLiteral("k4call: ") + message + u'\n' ||
            (run.err.startsWith(QStringLiteral("k4call: ") + message) && run.err.count(u'\n') == 1),
        qPrintable(run.err));
    if (fullAtLine >= 0) {
        // The trace ends with its last whole line: what the disk took of the next is taken back.
        const QByteArray after = FileContents(file);
        // Three things together: the file has no half line, the earlier run is untouched, and
        // exactly the lines before the full one were added. With `fullAtLine` 4 these are the run,
        // call 1, result 1 and call 2.
        QVERIFY(WholeLines(after));
        QVERIFY(after.startsWith(before));
        QCOMPARE(after.mid(before.size()).count('\n'), fullAtLine);
        // Nothing after the line that could not be written, not even a printed result.
        QCOMPARE(run.out,
                 fullAtLine > 3 ? QStringLiteral("1: LoadConnection_ex6: OK\n") : QString());
    }
}

// Standard input cannot be checked as a whole before the first call, as a script file is, because
// someone may still be typing. The script is sent in two pieces here to show that k4call answers a
// line as soon as it ends and waits for the rest of a half one.
void K4CallTest::aScriptOnStandardInputIsCalledLineByLine()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    QProcess process;
    process.start(QStringLiteral(K4CALL_PATH),
                  kSimulator + QStringList{QStringLiteral("--trace"), trace,
                                           QStringLiteral("--script"), QStringLiteral("-")});
    QVERIFY(process.waitForStarted());
    // Each line is called, and its result printed, as soon as it is whole.
    process.write("LoadConnection cn=1\nmb_setbit mbn=3 ");
    QByteArray out;
    QDeadlineTimer deadline(30000);
    // Reads until the first newline, for at most 30 seconds. The second line has been sent without
    // its end, so only the first result may be there.
    while (!out.contains('\n') && !deadline.hasExpired() && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    QCOMPARE(out, QByteArray("1: LoadConnection_ex6: OK\n"));
    // A wrong line ends the script there, after what came before it was made.
    process.write("bn=2 v=1\nmb_bittest bn=300\nas_info\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("2: mb_setbit_ex6: OK\n"));
    QCOMPARE(process.readAllStandardError(),
             QByteArray("k4call: -, line 3: bitNumber: \"300\" is not a number from 0 to 255\n"));
    // Two calls with two lines each. The wrong third line leaves nothing in the trace, and
    // `as_info` after it is not reached.
    QCOMPARE(CallLines(FileContents(trace)).size(), 4);
}

// Three processes write into one file, and the second fails only because its controller is new.
// The replay has to keep these borders: if it ran the calls in one library, the connection from
// the first run would make the second succeed.
void K4CallTest::appendedRunsReplayAsTheyWereMade()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("runs.jsonl"));
    const QStringList traced = kSimulator + QStringList{QStringLiteral("--trace"), trace};
    // Each process starts with a fresh controller: the second finds no connection, the third
    // opens the same connection again.
    QCOMPARE(K4Call(traced + QStringList{QStringLiteral("LoadConnection"), QStringLiteral("cn=1")})
                 .status,
             0);
    QCOMPARE(K4Call(traced + QStringList{QStringLiteral("mb_bittest")}).status, 1);
    QCOMPARE(K4Call(traced + QStringList{QStringLiteral("--script"), QStringLiteral("-")},
                    "LoadConnection cn=1\nmb_bittest\n")
                 .status,
             0);
    const QByteArray recorded = FileContents(trace);
    // One line for each of the three runs and two for each of five calls: one in the first run,
    // `mb_bittest` and its lookup in the second, two in the third.
    QCOMPARE(JsonLines(recorded).size(), 3 + 2 * 5); // three runs, the error text's lookup too
    // Sequence numbers count in each run.
    const QList<QJsonObject> calls = CallLines(recorded);
    // Without the run lines, the first run has indexes 0 and 1 and the second 2 to 5. So 2 and 6
    // are the first calls of the second and the third run, and both start again at 1.
    QCOMPARE(calls[2].value(u"seq").toInt(), 1);
    QCOMPARE(calls[6].value(u"seq").toInt(), 1);

    const QString again = folder.filePath(QStringLiteral("again.jsonl"));
    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), trace,
                                                       QStringLiteral("--trace"), again});
    QCOMPARE(replay.out, QStringLiteral("5 calls replayed: all agree\n"));
    QCOMPARE(replay.status, 0);
    // The replay starts a fresh library at each run, and so does its own trace.
    QCOMPARE(JsonLines(FileContents(again)).size(), 3 + 2 * 5);
    QCOMPARE(K4Call(kSimulator + QStringList{QStringLiteral("--replay"), again}).status, 0);

    // A library host started again after it ended is a fresh library too.
    QList<QByteArray> lines = recorded.split('\n');
    // The text contains a closing bracket followed by a quote, which would end an ordinary raw
    // string too early. The delimiter `x` prevents that.
    const QByteArray restart = R"({"event":"restart","time":"2026-12-22T10:00:00.000000Z",)"
                               R"x("reason":"the library's process ended (killed)"})x";
    // Index 3 is the line that opens the second run, after the run, call and result of the first.
    // With a restart in its place, the replay still has to begin a new library there.
    lines[3] = restart;
    const QString restarted = folder.filePath(QStringLiteral("restarted.jsonl"));
    WriteFile(restarted, lines.join('\n'));
    QCOMPARE(K4Call(kSimulator + QStringList{QStringLiteral("--replay"), restarted}).out,
             QStringLiteral("5 calls replayed: all agree\n"));

    // Without the lines that open the runs, one library sees all the calls.
    lines.removeAt(3);
    // The later line was removed first, so that this index is still right. The third run's line is
    // found by its beginning, which relies on k4call writing `event` as the first member.
    lines.removeAt(0);
    lines.removeIf([](const QByteArray &line) { return line.startsWith("{\"event\":\"run\""); });
    const QString merged = folder.filePath(QStringLiteral("merged.jsonl"));
    WriteFile(merged, lines.join('\n'));
    const Run one = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), merged});
    QCOMPARE(one.status, 1);
    QVERIFY2(one.out.startsWith(QStringLiteral(
                 "seq 1 mb_bittest_ex6 (line 4): code: recorded 28720 (0x7030), now 0 (0x0)\n")),
             qPrintable(one.out));
}

// The file is read and extended by the same process. If the replay also read the lines it adds,
// each call would produce another one to replay and it would not come to an end.
void K4CallTest::aTraceReplayedIntoItselfEnds()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    const QStringList traced = kSimulator + QStringList{QStringLiteral("--trace"), trace};
    QCOMPARE(K4Call(traced + QStringList{QStringLiteral("--script"), QStringLiteral("-")},
                    "LoadConnection cn=1\nas_info\n")
                 .status,
             0);
    // The replay reads what it checked, not the lines it appends meanwhile.
    const Run replay = K4Call(traced + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.out, QStringLiteral("2 calls replayed: all agree\n"));
    // Two runs of five lines: the run's own line and two calls with their results, first as
    // recorded and then as replayed.
    QCOMPARE(JsonLines(FileContents(trace)).size(), 2 * 5);
}

// Each row writes one call in two ways that must give the same inputs. Whether the call succeeds
// does not matter, as only what was passed is compared.
void K4CallTest::codesByTheirNamesMakeTheSameCall_data()
{
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("numbered");

    QTest::newRow("data type") << QByteArray("db_read dtc=WORD") << QByteArray("db_read dtc=4");
    QTest::newRow("data type, a beginning in lower case")
        << QByteArray("db_write dataTypeCode=dw") << QByteArray("db_write dataTypeCode=6");
    QTest::newRow("field type") << QByteArray("field_read ftc=Merkerbyte")
                                << QByteArray("field_read ftc=109");
    // The two escapes are the UTF-8 bytes of a capital umlaut. Upper and lower case are alike for
    // such letters too, and not just for ASCII. The escape ends by itself at the H, which is no
    // hex digit.
    QTest::newRow("field type, an umlaut in upper case")
        << QByteArray("field_write ftc=Z\xc3\x84HLERWORT") << QByteArray("field_write ftc=122");
    QTest::newRow("block type") << QByteArray("bst_read_diag btc=FB bn=1")
                                << QByteArray("bst_read_diag btc=14 bn=1");
    QTest::newRow("hex") << QByteArray("db_read bn=0x2 a=0X3 bl=0x0100")
                         << QByteArray("db_read bn=2 a=3 bl=256");
    QTest::newRow("hex, negative") << QByteArray("db_read bn=-0x2") << QByteArray("db_read bn=-2");
    // With all 32 bits set, the number is -1 in a signed 32-bit parameter. Codes are often written
    // down in hex as their bits, so this form is taken although 4294967295 is outside the range.
    QTest::newRow("hex, a signed value's bits")
        << QByteArray("bst_read_stat btc=0xFFFFFFFF") << QByteArray("bst_read_stat btc=-1");
    QTest::newRow("block type, a beginning")
        << QByteArray("bst_read_stat blockTypeCode=d") << QByteArray("bst_read_stat btc=10");
}

void K4CallTest::codesByTheirNamesMakeTheSameCall()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, numbered);
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--json"), QStringLiteral("--script"),
                                        QStringLiteral("-")},
               "LoadConnection cn=1\n" + named + '\n' + numbered + '\n');
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QList<QJsonObject> calls = CallLines(run.out.toUtf8());
    // The calls, without the failure reports' lookups of their texts.
    calls.removeIf([](const QJsonObject &line) {
        // Results go as well as lookups, so that a failing call in a row leaves the same number of
        // lines as a good one. What remains is `LoadConnection`, the named call and the numbered
        // one.
        return line.value(u"event").toString() != u"call" ||
               line.value(u"entry").toString() == u"GetErrorMessage_ex6";
    });
    QCOMPARE(calls.size(), 3);
    // The trace keeps the number.
    QCOMPARE(calls[1].value(u"entry"), calls[2].value(u"entry"));
    // The inputs hold every parameter with its default filled in, so this also shows that the
    // named spelling changed nothing else.
    QCOMPARE(calls[1].value(u"inputs"), calls[2].value(u"inputs"));

    // --help names them beside their parameter.
    static const QString help = K4Call({QStringLiteral("--help")}).out;
    // The help text is kept in a static variable, so the program is started for it once and not
    // again for each row.
    QVERIFY(help.contains(QStringLiteral("dataTypeCode(dtc)=U8 (or BYTE, WORD, DWORD) ")));
    QVERIFY(
        help.contains(QStringLiteral("fieldTypeCode(ftc)=U8 (or Ausgangsbyte, Datenbyte, "
                                     "Eingangsbyte, Merkerbyte, Timerwort, Z\u00e4hlerwort) ")));
    QVERIFY(help.contains(QStringLiteral("blockTypeCode(btc)=S32 (or DB, FB, FC) ")));
}

// Unlike standard input, a file can be checked to its end, so one run tells all its mistakes. In
// `told` an "@" stands for the file's name.
void K4CallTest::aScriptFileTellsEveryWrongLine_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("told");

    QTest::newRow("two wrong lines")
        << QByteArray("LoadConnection cn=1\nmb_bittest bn=300\nas_info\n"
                      "db_read dtc=QWORD   # not a type\nas_zustand\n")
        << "k4call: @, line 2: bitNumber: \"300\" is not a number from 0 to 255\n"
           "k4call: @, line 4: dataTypeCode: \"QWORD\" is not a number from 0 to 255, nor one "
           "of BYTE, WORD, DWORD\n";
    QTest::newRow("a wrong last line without its end, and a NUL byte")
        << QByteArray("as_info\0\n", 9) + "LoadConnection cn=1\nas_zustand state="
        << "k4call: @, line 1: a NUL byte (at byte 8)\n"
           "k4call: @, line 3: state: \"\" is not a number from 0 to 255\n";
    QByteArray many = "LoadConnection cn=1\n";
    QString manyTold;
    for (int line = 2; line <= 26; ++line) {
        many += "as_zustand state=" + QByteArray::number(line + 254) + '\n';
        if (line <= 21)
            manyTold += QStringLiteral("k4call: @, line %1: state: \"%2\" is not a number from 0 "
                                       "to 255\n")
                            .arg(line)
                            .arg(line + 254);
    }
    // Lines 2 to 26 are wrong: the first 20 are told, then how many more.
    QTest::newRow("more than twenty") << many << manyTold + "k4call: @: 5 more wrong lines\n";
}

void K4CallTest::aScriptFileTellsEveryWrongLine()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, told);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("script.txt"));
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    WriteFile(file, script);
    const Run run = K4Call(kSimulator + QStringList{QStringLiteral("--trace"), trace,
                                                    QStringLiteral("--script"), file});
    QCOMPARE(run.status, 2);
    // The whole error output is compared, so the order of the messages counts, and a line that is
    // right must not be mentioned.
    QCOMPARE(run.err, told.replace(u'@', file));
    // Nothing is called, not even the lines before the first wrong one.
    QCOMPARE(run.out, QString());
    QCOMPARE(FileContents(trace), QByteArray());
}

void K4CallTest::jsonLinesOfAScriptCarryTheirLines()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("script.txt"));
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    WriteFile(file, "# read a block that is not there\nLoadConnection cn=1\n\ndb_read bn=3\n");
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--json"), QStringLiteral("--trace"), trace,
                                        QStringLiteral("--script"), file});
    QCOMPARE(run.status, 1);
    // Every call's lines, the failure report's lookup of its text too, name the script's line.
    const QList<QJsonObject> lines = CallLines(run.out.toUtf8());
    QCOMPARE(lines.size(), 6);
    const int expected[] = {2, 2, 4, 4, 4, 4};
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].value(u"scriptLine").toInt(), expected[i]);
    QCOMPARE(lines[5].value(u"entry").toString(), QStringLiteral("GetErrorMessage_ex6"));
    // Written in the trace alike, and read back by the replay.
    QCOMPARE(CallLines(FileContents(trace)).size(), 6);
    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.out, QStringLiteral("3 calls replayed: all agree\n"));
    QCOMPARE(replay.status, 0);
    // A call of the command line has no script line.
    const Run single =
        K4Call(kSimulator + QStringList{QStringLiteral("--json"), QStringLiteral("as_zustand")});
    // The field is left out and not set to 0, which a replay would refuse as a line number.
    for (const QJsonObject &line : CallLines(single.out.toUtf8()))
        QVERIFY(!line.contains(u"scriptLine"));
}

// The fault plan makes the library return a text that tries to look like k4call's output. The rows
// send it along the different ways by which such a text gets printed: as the reason of a failure,
// as an output, and among the values of a repeated call.
void K4CallTest::whatTheLibrarySaysCannotPassForK4CallsOwnLines_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");

    // The library's text: an escape sequence, a carriage return and a line that reads like a
    // result of k4call.
    const QString text = R"(\x1b[31mgone\x0d)"
                         "\n    1: db_read_ex6: OK";
    // The expected text is in two parts. The raw part holds the visible characters \x1b and \x0d,
    // which k4call prints in place of the control bytes. The second part has a true newline, and
    // its four blanks keep the library's line from starting where a result of k4call starts.
    QTest::newRow("a failure's text")
        << QByteArray("GetErrorMessage_ex6 text") << QStringList{"db_read", "bn=1"} << 1
        << "db_read_ex6: 0x7030 " + text + '\n';
    QTest::newRow("a text output")
        << QByteArray("GetErrorMessage_ex6 text") << QStringList{"GetErrorMessage", "code=28720"}
        << 0 << "GetErrorMessage_ex6: OK\n" + text + '\n';
    QTest::newRow("a repeated call's values")
        << QByteArray("GetErrorMessage_ex6 text")
        << QStringList{"--count", "1", "--show", "values", "db_read", "bn=1"} << 1
        << "db_read_ex6: 0x7030 " + text + '\n';
    // The lookup itself fails here, with 28721, which is 0x7031. The status is still 1 as the call
    // did complete. The second failure is told in the place of the text and is not looked up in
    // turn.
    QTest::newRow("a failure whose text cannot be read")
        << QByteArray("GetErrorMessage_ex6 fail 28721") << QStringList{"db_read", "bn=1"} << 1
        << "db_read_ex6: 0x7030 (its text could not be read: GetErrorMessage_ex6 gave 0x7031)\n";
}

void K4CallTest::whatTheLibrarySaysCannotPassForK4CallsOwnLines()
{
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, call);
    QFETCH(int, status);
    QFETCH(QString, out);
    const QString trace = planFaults(faults);
    const Run run = K4Call(kMisbehaving + QStringList{"--trace", trace} + call);
    qunsetenv("K4_FAULT_PLAN");
    QCOMPARE(run.status, status);
    // A repeated call's line begins with its time, its statistics follow.
    QString shown = run.out;
    // Cuts off the 13 characters of the time and keeps the first two lines, as the library's text
    // has two. The statistics after them are dropped, and the newline that `section` leaves out is
    // put back.
    if (call.contains(QStringLiteral("--show")))
        shown = shown.mid(13).section(u'\n', 0, 1) + u'\n';
    QCOMPARE(shown, out);
    // The trace keeps the library's bytes.
    if (faults.endsWith("text")) {
        const QList<QJsonObject> lines = CallLines(FileContents(trace));
        // Escaping is for the eye only. The bytes in the trace are the ones the library gave, with
        // the real escape, the carriage return and no blanks added. The buffer is longer than the
        // text, so just the text's 29 bytes are compared.
        QCOMPARE(
            QByteArray::fromHex(
                lines.last().value(u"outputs").toObject().value(u"buffer").toString().toLatin1())
                .left(29),
            QByteArray("\x1b[31mgone\r\n1: db_read_ex6: OK"));
    }
}

// In process the library can end k4call itself and choose its exit status. A 0 from the library
// during a call must not pass for success, and at unload neither its 0 may hide a failure nor its
// 7 spoil a success.
void K4CallTest::inProcessTheStatusIsTheOneTheCallsEarned_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("exit(0) during a call")
        << QByteArray("db_read_ex6 quit 0")
        << QByteArray("LoadConnection cn=1\ndb_read bn=1\nas_info\n") << 3
        << "1: LoadConnection_ex6: OK\n"
        << "k4call: db_read_ex6 did not complete: the library ended k4call's process during the "
           "call\n";
    QTest::newRow("_exit(0) at unload after a failure")
        << QByteArray("db_read_ex6 unload-exit 0") << QByteArray("db_read bn=1\n") << 1
        << "1: db_read_ex6: 0x7030 keine Verbindung / no connection\n"
        << QString();
    QTest::newRow("_exit(7) at unload after a success")
        << QByteArray("LoadConnection_ex6 unload-exit 7") << QByteArray("LoadConnection cn=1\n")
        << 0 << "1: LoadConnection_ex6: OK\n"
        << QString();
}

// Output and errors are compared in full. A library that ends the process abruptly could otherwise
// take results with it that were printed but not yet written out.
void K4CallTest::inProcessTheStatusIsTheOneTheCallsEarned()
{
    QFETCH(QByteArray, faults);
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    planFaults(faults);
    const Run run = K4Call(kMisbehaving + QStringList{"--in-process"} + kScript, script);
    qunsetenv("K4_FAULT_PLAN");
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
}

// The entry point is given by a beginning, `db_re`, which fits only `db_read`. Help finds names by
// the same rule as a call does.
void K4CallTest::helpOfAnEntryGivesEachParameterWithItsDefault()
{
    const Run run = K4Call({QStringLiteral("--help"), QStringLiteral("db_re")});
    QCOMPARE(run.status, 0);
    QStringList lines = run.out.split(u'\n');
    QVERIFY2(lines.takeFirst().startsWith(QStringLiteral("db_read_ex6: each parameter")),
             qPrintable(run.out));
    lines.removeAll(QString());
    // The help is laid out in columns. Joining runs of blanks into one makes the comparison
    // independent of their width, and the empty lines were removed before for the same reason.
    for (QString &line : lines)
        line = line.simplified();
    QCOMPARE(lines,
             (QStringList{"blockNumber(bn) 0", "dataTypeCode(dtc) 2 (BYTE)", "startNumber(sn) 0",
                          "amount(a) 0", "bufferLength(bl) 1024",
                          "buffer(b) 1024 bytes to be filled (bufferLength)", "spare(s) 0"}));
    // A buffer to be read shows its first bytes.
    const Run write = K4Call({QStringLiteral("--help"), QStringLiteral("LoadConnection_ex6")});
    // Sixteen hex digits are eight bytes, one less than the record has, so the dots and the full
    // length have to follow.
    QVERIFY2(write.out.contains(QStringLiteral("\"K4ONLINE\"")) &&
                 write.out.contains(QStringLiteral("0000000000000100… (9 bytes)")),
             qPrintable(write.out));
}

// Supplies `main`, which creates the test object and runs its slots. The class is declared in a
// source file and not in a header, so the code that moc generates for it has to be included here,
// after the class.
QTEST_MAIN(K4CallTest)
#include "tst_k4call.moc"

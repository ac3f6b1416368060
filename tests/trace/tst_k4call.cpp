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

namespace {

struct Run {
    int status = -1;
    QString out, err;
};

// k4call (this one, or a copy) with these arguments, and the script on standard input.
Run K4Call(const QStringList &arguments, const QByteArray &input = {},
           const QString &program = QStringLiteral(K4CALL_PATH), const QString &workingFolder = {})
{
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
        // The system's own search then reaches the working directory too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral("."));
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    if (!process.waitForStarted())
        qFatal("k4call did not start");
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("k4call did not end");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

const QStringList kSimulator{QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH)};
const QStringList kChanged{QStringLiteral("--library"), QStringLiteral(K4_CHANGED_LIBRARY_PATH)};
const QStringList kMisbehaving{QStringLiteral("--library"), QStringLiteral(K4_MISBEHAVING_PATH)};
const QStringList kScript{QStringLiteral("--script"), QStringLiteral("-")};

const QString kLibraryFile = LibrarySearch::fileName();

// k4call and its library host copied into a folder of their own, with the library beside them
// or not.
QString CopyOfK4Call(const QTemporaryDir &folder, bool withLibrary)
{
    for (const QString &program : {QStringLiteral(K4CALL_PATH), QStringLiteral(K4HOST_PATH)}) {
        const QString copy = folder.filePath(QFileInfo(program).fileName());
        if (!QFile::copy(program, copy))
            qFatal("cannot copy %s", qPrintable(program));
    }
    if (withLibrary &&
        !QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), folder.filePath(kLibraryFile)))
        qFatal("cannot copy the simulated controller");
    return folder.filePath(QFileInfo(QStringLiteral(K4CALL_PATH)).fileName());
}

QList<QJsonObject> JsonLines(const QByteArray &text)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

QByteArray FileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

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
    void aCallThatDoesNotCompleteEndsTheScript_data();
    void aCallThatDoesNotCompleteEndsTheScript();
    void theLibraryBesideItIsLoadedFromItsOwnFolder_data();
    void theLibraryBesideItIsLoadedFromItsOwnFolder();

private:
    QTemporaryDir m_plan;
};

void K4CallTest::eachEntryPointAgainstTheSimulator_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // the lines after the connection's "OK"

    // Block n holds n + 3 i in byte i; the inputs hold 37 i.
    QTest::newRow("unload") << "UnloadConnection_ex6 connectionNumber=1" << 0
                            << "UnloadConnection_ex6: OK\n";
    QTest::newRow("unload, not open")
        << "Unload cn=9" << 0 << "UnloadConnection_ex6: OK, 28720 (0x7030)\n";
    QTest::newRow("error text") << "GetErrorMessage code=28720" << 0
                                << "GetErrorMessage_ex6: OK\nkeine Verbindung / no connection\n";
    QTest::newRow("db read") << "db_read blockNumber=1 amount=4" << 0
                             << "db_read_ex6: OK\namount: 4\n 1 4 7 10\n";
    QTest::newRow("db read, words")
        << "db_read bn=2 dtc=4 a=2" << 0 << "db_read_ex6: OK\namount: 2\n 2 5 8 11\n";
    QTest::newRow("db read, no block")
        << "db_read bn=3 a=1" << 1
        << "db_read_ex6: 0x7054 Datenbaustein nicht vorhanden / data "
           "block does not exist\n";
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

void K4CallTest::eachEntryPointAgainstTheSimulator()
{
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QString, shown);
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--script"), QStringLiteral("-")},
               "LoadConnection_ex6 connectionNumber=1\n" + call.toUtf8() + '\n');
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.status, status);
    const QString connected = QStringLiteral("LoadConnection_ex6: OK\n");
    QVERIFY2(run.out.startsWith(connected + shown), qPrintable(run.out));
}

void K4CallTest::aScriptKeepsItsConnectionAcrossLines()
{
    // Alone, a call finds no connection: every process starts with a fresh controller (found in
    // its folder beside k4call, as K4 Test finds it).
    const Run alone = K4Call({QStringLiteral("--simulator"), QStringLiteral("mb_bittest")});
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
    QCOMPARE(script.out, QStringLiteral("LoadConnection_ex6: OK\nmb_setbit_ex6: OK\n"
                                        "mb_bittest_ex6: OK\nvalue: 1\n"));
}

void K4CallTest::badValuesAreRefusedWithoutACall_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");

    const auto call = [](const char *words) {
        return QString::fromUtf8(words).split(u' ');
    };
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
    QTest::newRow("too many bytes") << call("db_read bufferLength=1048577") << QByteArray()
                                    << "bufferLength: at most 1048576 bytes";
    QTest::newRow("unknown parameter")
        << call("db_read count=1") << QByteArray() << "db_read_ex6 has no parameter \"count\"";
    QTest::newRow("twice") << call("db_read bn=1 blockNumber=2") << QByteArray()
                           << "blockNumber: given twice";
    QTest::newRow("unknown entry")
        << call("db_delete") << QByteArray() << "no entry point \"db_delete\"";
    QTest::newRow("ambiguous entry") << call("db") << QByteArray() << "\"db\" begins more than one";
    QTest::newRow("no call") << QStringList() << QByteArray() << "give one call";
    QTest::newRow("unknown option")
        << call("--verbose as_info") << QByteArray() << "Unknown option 'verbose'";
    QTest::newRow("script, third line")
        << call("--script -") << QByteArray("LoadConnection cn=1\nas_info\nmb_bittest bn=300\n")
        << "-, line 3: bitNumber: \"300\"";
}

void K4CallTest::badValuesAreRefusedWithoutACall()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    const Run run =
        K4Call(kSimulator + QStringList{QStringLiteral("--trace"), trace} + arguments, script);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: ")) && run.err.contains(message),
             qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(FileContents(trace), QByteArray()); // no call was made
}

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
    QString printed = run.out, written = QString::fromUtf8(FileContents(trace));
    QCOMPARE(printed.remove(clocks), written.remove(clocks));
    const QList<QJsonObject> lines = JsonLines(run.out.toUtf8());
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1].value(u"code").toInt(), 28720);
    QCOMPARE(
        lines[1].value(u"outputs").toObject(),
        QJsonObject({{"amount", 2}, {"bufferLength", 4}, {"spare", 0}, {"buffer", "00000000"}}));
    QCOMPARE(lines[2].value(u"inputs").toObject(),
             QJsonObject({{"code", 28720}, {"bufferLength", 256}}));
}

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
    process.closeWriteChannel();
    process.waitForBytesWritten();
    QDeadlineTimer deadline(30000);
    while (FileContents(trace).count('\n') < 3 && !deadline.hasExpired())
        QThread::msleep(10);
    QThread::msleep(100); // well inside the call that never returns
    process.kill();
    QVERIFY(process.waitForFinished());

    const QList<QJsonObject> lines = JsonLines(FileContents(trace));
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
                 "seq 2 as_zustand_ex6 (line 3): no result was recorded (the call did not "
                 "return); now 0 (0x0)\n")),
             qPrintable(replay.out));
}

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
    QCOMPARE(JsonLines(FileContents(trace)).size(), 18);

    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), trace});
    QCOMPARE(replay.out, QStringLiteral("9 calls replayed: all agree\n"));
    QCOMPARE(replay.status, 0);
    const Run json = K4Call(
        kSimulator + QStringList{QStringLiteral("--replay"), trace, QStringLiteral("--json")});
    QCOMPARE(json.status, 0);
    QCOMPARE(JsonLines(json.out.toUtf8()),
             QList<QJsonObject>({QJsonObject{{"replayed", 9}, {"differing", 0}}}));
}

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
             QStringLiteral("seq 2 db_read_ex6 (line 3): buffer: bytes differ from byte 0 (of 4 "
                            "recorded, 4 now): recorded 01040000, now eeee0000\n"
                            "seq 2 db_read_ex6 (line 3): bufferLength: recorded 2, now 4\n"
                            "seq 3 as_info_ex6 (line 5): code: recorded 0 (0x0), now no call (the "
                            "entry point is missing)\n"
                            "3 calls replayed: 2 differ\n"));

    const Run json =
        K4Call(kChanged + QStringList{QStringLiteral("--replay"), trace, QStringLiteral("--json"),
                                      QStringLiteral("--ignore"), QStringLiteral("spare")});
    QCOMPARE(json.status, 1);
    const QList<QJsonObject> report = JsonLines(json.out.toUtf8());
    QCOMPARE(report.size(), 4);
    QCOMPARE(report[0], QJsonObject({{"seq", 2},
                                     {"line", 3},
                                     {"entry", "db_read_ex6"},
                                     {"name", "buffer"},
                                     {"recorded", "01040000"},
                                     {"now", "eeee0000"}}));
    QCOMPARE(report[1].value(u"name").toString(), QStringLiteral("bufferLength"));
    QCOMPARE(report[2], QJsonObject({{"seq", 3},
                                     {"line", 5},
                                     {"entry", "as_info_ex6"},
                                     {"name", "code"},
                                     {"recorded", 0},
                                     {"now", QJsonValue()}}));
    QCOMPARE(report[3], QJsonObject({{"replayed", 3}, {"differing", 2}}));

    // What is ignored agrees.
    const Run ignoring =
        K4Call(kChanged +
               QStringList{QStringLiteral("--replay"), trace, QStringLiteral("--ignore"),
                           QStringLiteral(
                               "db_read_ex6.buffer,bufferLength,as_info_ex6.code,record,spare")});
    QCOMPARE(ignoring.out, QStringLiteral("3 calls replayed: all agree\n"));
    QCOMPARE(ignoring.status, 0);
}

void K4CallTest::replayTellsACallThatDidNotCompleteWhenRecorded()
{
    const Run recorded = K4Call(kSimulator + QStringList{QStringLiteral("--json"),
                                                         QStringLiteral("LoadConnection_ex6"),
                                                         QStringLiteral("connectionNumber=1")});
    QCOMPARE(recorded.status, 0);
    QList<QJsonObject> lines = JsonLines(recorded.out.toUtf8());
    QCOMPARE(lines.size(), 2);
    // As K4 Test records a call during which the library's process ended.
    lines[1].remove(QStringLiteral("code"));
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
    QCOMPARE(replay.out, QStringLiteral("seq 1 LoadConnection_ex6 (line 1): the call did not "
                                        "complete when recorded (LoadConnection_ex6 did not "
                                        "complete: the library's process ended (segmentation "
                                        "fault). Connections are gone.); now 0 (0x0)\n"
                                        "1 calls replayed: 1 differ\n"));
}

void K4CallTest::aCallThatDoesNotCompleteEndsTheScript_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("reason"); // on standard error and in the trace

    const QStringList host;
    QTest::newRow("the second call crashes")
        << QByteArray("db_read_ex6 crash") << host << 3
        << QStringList{"db_read_ex6 did not complete", kCrash, "Connections"};
    QTest::newRow("the second call writes past its buffer")
        << QByteArray("db_read_ex6 memset 1") << host << 3
        << QStringList{"db_read_ex6 wrote 1 byte beyond the 1024 bytes offered for its buffer"};
    QTest::newRow("--timeout 1, the second call sleeps 20 s")
        << QByteArray("db_read_ex6 delay 20000") << QStringList{"--timeout", "1"} << 3
        << QStringList{"db_read_ex6 did not complete", "ended after the 1 s allowed"};
#if !defined(_WIN32) // where Wine would start its debugger for k4call itself
    // Its own process ends, but what it printed before is there.
    QTest::newRow("in process, the second call crashes")
        << QByteArray("db_read_ex6 crash") << QStringList{"--in-process"} << -1 << QStringList{};
#endif
}

void K4CallTest::aCallThatDoesNotCompleteEndsTheScript()
{
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, reason);
    QVERIFY(m_plan.isValid());
    const QString plan = m_plan.filePath(QStringLiteral("plan"));
    QFile planFile(plan);
    QVERIFY(planFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    planFile.write(faults);
    planFile.close();
    qputenv("K4_FAULT_PLAN", QFile::encodeName(plan));
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
    const QString trace = m_plan.filePath(QStringLiteral("trace.jsonl"));
    QFile::remove(trace);

    QElapsedTimer took;
    took.start();
    const Run run =
        K4Call(kMisbehaving + arguments + kScript + QStringList{QStringLiteral("--trace"), trace},
               "LoadConnection cn=1\ndb_read bn=1 a=4\nas_info\n");
    qunsetenv("K4_FAULT_PLAN");
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QStringLiteral("LoadConnection_ex6: OK\n"));
    // The call that did not complete, and none after it.
    const QList<QJsonObject> lines = JsonLines(FileContents(trace));
    QCOMPARE(lines.size(), reason.isEmpty() ? 3 : 4);
    QCOMPARE(lines[2].value(u"entry").toString(), QStringLiteral("db_read_ex6"));
    if (reason.isEmpty())
        return;
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: db_read_ex6 ")), qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 1);
    const QString recorded = lines[3].value(u"notCompleted").toString();
    for (const QString &word : reason) {
        QVERIFY2(run.err.contains(word), qPrintable(run.err + QStringLiteral(" lacks ") + word));
        QVERIFY2(recorded.contains(word), qPrintable(recorded + QStringLiteral(" lacks ") + word));
    }
}

void K4CallTest::theLibraryBesideItIsLoadedFromItsOwnFolder_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::newRow("through the host") << QStringList();
    QTest::newRow("in process") << QStringList{QStringLiteral("--in-process")};
}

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
    const QString copy = CopyOfK4Call(beside, true);
    const Run own = K4Call(call, {}, copy, beside.path());
    QVERIFY2(own.err.isEmpty(), qPrintable(own.err));
    QCOMPARE(own.out,
             QStringLiteral("GetErrorMessage_ex6: OK\nkeine Verbindung / no connection\n"));
    QCOMPARE(own.status, 0);

    // A library that lies only in the working directory is not loaded, whatever the system's
    // search path says; k4call says how to call the simulated controller instead.
    QTemporaryDir alone, planted;
    const QString lonely = CopyOfK4Call(alone, false);
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), planted.filePath(kLibraryFile)));
    const Run refused = K4Call(call, {}, lonely, planted.path());
    QCOMPARE(refused.status, 2);
    QCOMPARE(refused.out, QString());
    QVERIFY2(refused.err.contains(kLibraryFile + QStringLiteral(" could not be loaded")) &&
                 refused.err.contains(QDir(alone.path()).absolutePath()) &&
                 refused.err.contains(QStringLiteral("start it as: k4call --simulator")),
             qPrintable(refused.err));
}

QTEST_MAIN(K4CallTest)
#include "tst_k4call.moc"

/*
 * Puts k4::CallTrace in front of a fake library and checks the JSON lines it leaves: a line when a
 * call starts, a line with its result, and lines that tell of a run or a restart. The lines go to
 * a QIODevice, which is either the file of OpenTraceFile or a device below that runs out of room
 * at a chosen byte. The tests read the file back as plain JSON through TraceObjects or through
 * k4::ReadTraceLine. Several do so while the trace and its file are still open, so a line must be
 * in the file as soon as its call returns.
 */
#include "CallTrace.h"
#include "Program.h"
#include "TestBench.h"
#include "TraceLines.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <csignal>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace {

// A trace device with room for `room` bytes, as a disk that fills up.
class FillingDevice final : public QIODevice {
    Q_OBJECT

public:
    explicit FillingDevice(qint64 room)
        : m_room(room)
    {
        // QIODevice takes no write before it is open, so the device opens itself and can be handed
        // to a trace at once.
        open(QIODevice::WriteOnly);
    }

    // Counts the accepted bytes alone. A refused write leaves it as it was, so an unchanged value
    // shows that nothing more was taken.
    qint64 written() const { return m_written; }

protected:
    // QIODevice demands this override; -1 is its sign for an error, as there is nothing to read
    // here.
    qint64 readData(char *, qint64) override { return -1; }
    // Takes a write whole or not at all, unlike FullDiskFile. With room 300, a write of 200 leaves
    // 100; a write of 150 is then refused and the 100 stay free, so a later short line would still
    // be accepted if the trace tried one.
    qint64 writeData(const char *, qint64 length) override
    {
        if (length > m_room) {
            setErrorString(QStringLiteral("no space left"));
            return -1;
        }
        m_room -= length;
        m_written += length;
        return length;
    }

private:
    // Bytes still free. It cannot fall below 0, as a longer write is refused before the
    // subtraction.
    qint64 m_room;
    qint64 m_written = 0;
};

// A trace file on a disk with room for `room` bytes more: a write takes what fits, as a full
// disk does, and the next one fails.
class FullDiskFile final : public QFile {
    Q_OBJECT

public:
    FullDiskFile(const QString &path, qint64 room)
        : QFile(path)
        , m_room(room)
    {
        // Append keeps what an earlier run left in the file. Unbuffered sends each write straight
        // to writeData, so a lack of room shows at the line that causes it and not at some later
        // flush.
        open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

protected:
    // With 10 bytes of room, a write of 25 returns 10 and the next one returns -1 with the error
    // text that the test looks for in the message. The caller thus has to notice a short count as
    // well as a failure.
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_room == 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        // The part that fits really goes into the file, so that the trace has half a line to take
        // back.
        const qint64 taken = QFile::writeData(data, std::min(length, m_room));
        m_room -= taken;
        return taken;
    }

private:
    qint64 m_room;
};

// A file that cannot be opened gives the same empty array as an empty file; callers cannot tell
// the two apart.
QByteArray FileContentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line of the file as a JSON object.
QList<QJsonObject> TraceObjects(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the trace");
    QList<QJsonObject> objects;
    // A line that is not JSON becomes an empty object and keeps its place in the list, so that
    // indexes still match the lines of the file.
    while (!file.atEnd())
        objects.append(QJsonDocument::fromJson(file.readLine()).object());
    return objects;
}

// Whether each line's inputs or outputs are the bytes that Qt's JSON writes of them: the trace
// writes them itself, and a reader may compare lines as text.
bool ValuesAsQtWritesThem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        for (const char *key : {"inputs", "outputs"}) {
            // A call line has inputs and a result line has outputs; the result of a missing or
            // unfinished call has neither and is passed over.
            if (!object.contains(QLatin1String(key)))
                continue;
            // Qt keeps the keys of an object sorted, so the trace has to write its fields in that
            // order too, for example {"bufferLength":256,"code":0} although the code is the first
            // parameter.
            const QByteArray values = QJsonDocument(object.value(QLatin1String(key)).toObject())
                                          .toJson(QJsonDocument::Compact);
            // The neighbours are checked as well: inputs are the last field, so the line's closing
            // brace follows them, while outputs are followed by a comma and a further field.
            if (!line.contains(",\"" + QByteArray(key) + "\":" + values +
                               (key[0] == 'i' ? "}" : ",")))
                return false;
        }
    }
    return true;
}

// What the library host gives back for a call during which the library's process ended.
constexpr const char *kEnded = "db_read_ex6 did not complete: the library's process ended "
                               "(segmentation fault).\n\n\"Connections\" are gone.";

// Every call ends as a call that the library's process did not survive.
class EndingLibrary final : public k4::CommunicationLibrary {
protected:
    // Overriding this one method is enough for the test's db_read_ex6 call to end here; the
    // arguments are left untouched.
    k4::CallResult call(k4::Entry, k4::Arguments) override
    {
        // The reason holds quotation marks and two line breaks, which the trace must escape to
        // keep one event on one line.
        return k4::CallResult::notCompleted(kEnded);
    }
};

// The trace records the whole buffer offered, not just the part that was filled, so the expected
// bytes are padded with zeros. Hex("DB?", 256) is 44423f followed by 253 zero bytes, 512 digits in
// all. Input longer than the offered size is not cut.
QString Hex(const QByteArray &bytes, int offered)
{
    return QString::fromLatin1(bytes.leftJustified(offered, '\0').toHex());
}

// A call line and its result line: the same sequence number, counted from 1.
void CheckPair(const QJsonObject &call, const QJsonObject &result, int sequence, const char *entry)
{
    // A failed QCOMPARE leaves this function but not the test that called it; the test is marked
    // as failed and runs on.
    QCOMPARE(call.value(u"event").toString(), QStringLiteral("call"));
    QCOMPARE(result.value(u"event").toString(), QStringLiteral("result"));
    QCOMPARE(call.value(u"seq").toInt(), sequence);
    QCOMPARE(result.value(u"seq").toInt(), sequence);
    QCOMPARE(call.value(u"entry").toString(), QString::fromLatin1(entry));
    QCOMPARE(result.value(u"entry").toString(), QString::fromLatin1(entry));
    // UTC with six digits of a second's fraction, as in 2026-12-22T10:00:00.000000Z. It is static
    // so that the pattern is compiled once for all pairs.
    static const QRegularExpression utc(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$)"));
    QVERIFY2(utc.match(call.value(u"time").toString()).hasMatch(),
             qPrintable(call.value(u"time").toString()));
    // A missing field would read as 0 and pass the next check, so its type is checked first.
    QVERIFY(result.value(u"durationMicros").isDouble());
    QVERIFY(result.value(u"durationMicros").toInteger() >= 0);
}

} // namespace

// QtTest runs the private slots in the order declared here and feeds a slot from the slot of the
// same name that ends in _data, once for each row.
class CallTraceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogSessionIsTracedCallByCall();
    void textsMissingEntriesAndAnExistingFile();
    void unwritableTraceIsRefusedBeforeTheLibraryIsLoaded();
    void aLineThatCannotBeWrittenIsToldOnceAndTheCallsGoOn();
    void aFullDiskIsToldWithTheSystemsReason();
    void aLibraryThatCannotBeLoadedLeavesTheTraceEmpty();
    void aCallThatDidNotCompleteHasItsReasonAndNoCode();
    void aLineCutShortByAFullDiskIsTakenBack_data();
    void aLineCutShortByAFullDiskIsTakenBack();
    void runAndRestartLinesReadBack();
    void runLineFieldsReadOrRefused_data();
    void runLineFieldsReadOrRefused();
};

// Drives two dialogs over one trace and expects five calls: the start-up lookup, the connection, a
// read that works, a read that fails, and the lookup of the failure's text.
void CallTraceTest::dialogSessionIsTracedCallByCall()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("session.jsonl"));
    QString error;
    const auto file = k4::OpenTraceFile(path, error);
    QVERIFY2(file, qPrintable(error));
    FakeLibrary library;
    RecordingPresenter presenter;
    // The trace wraps the fake and the program is given the trace, so that the dialogs' calls pass
    // through it without the dialogs knowing.
    k4::CallTrace trace(library, *file);
    // Two answers, used in order: the first for the lookup at start-up, the second for the lookup
    // after the failed read.
    library.script("GetErrorMessage_ex6",
                   {{0, LibraryText("kein Fehler")}, {0, LibraryText("DB?")}});
    // The first read succeeds with four bytes; the second ends with code 0x7001 and so sets off
    // the failure report.
    library.script("db_read_ex6", {{0, {10, 11, 12, 13}, 4}, {0x7001}});
    Program program(trace, presenter); // the main window's start-up lookup

    QDialog &load = ShowActive(program.form("Load"));
    Operator::Retype(Control<QComboBox>(load, "ComboConNr"), QStringLiteral("1"));
    Operator::Retype(Control<QLineEdit>(load, "STATIONADR"), QStringLiteral("2"));
    Operator::Click(Control<QPushButton>(load, "IDOK"));

    QDialog &read = ShowActive(program.form("DB_Read"));
    Operator::Retype(Control<QLineEdit>(read, "txtblkNr"), QStringLiteral("20"));
    Operator::Retype(Control<QLineEdit>(read, "txtAmount"), QStringLiteral("4"));
    Operator::Click(Control<QPushButton>(read, "cmdDBRead"));
    Operator::Click(Control<QPushButton>(read, "cmdDBRead")); // fails: the report's lookup

    const QList<QJsonObject> lines = TraceObjects(path);
    QCOMPARE(lines.size(), 10);
    QVERIFY(ValuesAsQtWritesThem(path));
    const char *entries[] = {"GetErrorMessage_ex6", "LoadConnection_ex6", "db_read_ex6",
                             "db_read_ex6", "GetErrorMessage_ex6"};
    for (int i = 0; i < 5; ++i)
        CheckPair(lines[2 * i], lines[2 * i + 1], i + 1, entries[i]);

    const auto inputs = [&](int call) {
        return lines[2 * call].value(u"inputs").toObject();
    };
    const auto result = [&](int call) {
        return lines[2 * call + 1];
    };
    const auto outputs = [&](int call) {
        return result(call).value(u"outputs").toObject();
    };

    // The output buffer is not listed among the inputs, just the length offered for it.
    QCOMPARE(inputs(0), QJsonObject({{"code", 0}, {"bufferLength", 256}}));
    QCOMPARE(outputs(0), QJsonObject({{"buffer", Hex("kein Fehler", 256)}}));

    // A text is recorded twice, as the hex of its bytes and as readable text: 4b is K, 34 is 4.
    // The record's nine bytes make eighteen digits, and the first, 02, is the station address
    // typed above.
    QCOMPARE(inputs(1), QJsonObject({{"connectionNumber", 1},
                                     {"accessPointName", QJsonObject{{"hex", "4b344f4e4c494e45"},
                                                                     {"text", "K4ONLINE"}}},
                                     {"recordLength", 9},
                                     {"record", "020000000000010000"}}));
    QCOMPARE(result(1).value(u"code").toInt(), 0);
    QCOMPARE(outputs(1), QJsonObject());

    // amount, bufferLength and spare are passed by pointer, so they appear here with their values
    // before the call and among the outputs with their values after it.
    QCOMPARE(inputs(2), QJsonObject({{"blockNumber", 20},
                                     {"dataTypeCode", 2},
                                     {"startNumber", 0},
                                     {"amount", 4},
                                     {"bufferLength", 1024},
                                     {"spare", 0}}));
    // The library filled 4 of the 1024 bytes offered; the other 1020 are recorded as zeros.
    QCOMPARE(outputs(2), QJsonObject({{"amount", 4},
                                      {"bufferLength", 1024},
                                      {"spare", 0},
                                      {"buffer", Hex("\x0a\x0b\x0c\x0d", 1024)}}));

    QCOMPARE(result(3).value(u"code").toInt(), 0x7001);
    // The failed read's code, 28673 in decimal, is what the failure report hands to the lookup.
    QCOMPARE(inputs(4), QJsonObject({{"code", 0x7001}, {"bufferLength", 256}}));
    QCOMPARE(outputs(4), QJsonObject({{"buffer", Hex("DB?", 256)}}));
}

// Covers three things in one file: lines are appended after what it held before, a text is decoded
// by its code page, and a call of an entry point that the library lacks still gets its two lines.
void CallTraceTest::textsMissingEntriesAndAnExistingFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("earlier.jsonl"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier session\n");
    }
    QString error;
    const auto file = k4::OpenTraceFile(path, error);
    QVERIFY2(file, qPrintable(error));
    FakeLibrary library;
    // Makes the fake a library without this entry point, so that the call below cannot reach any
    // function.
    library.remove("as_zustand_ex6");
    k4::CallTrace trace(library, *file);

    // Bytes 0x80 to 0x9F are where the code page differs from Latin-1.
    std::uint8_t record[9] = {};
    trace.LoadConnection_ex6(3, "\x80\x9f\xe4", 9, record);
    std::uint8_t state = 7;
    const k4::CallResult missing = trace.as_zustand_ex6(&state);
    QVERIFY(missing.missingEntryPoint());

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readLine(), QByteArray("an earlier session\n"));
    const QList<QJsonObject> lines = TraceObjects(path).mid(1);
    QCOMPARE(lines.size(), 4);
    QVERIFY(ValuesAsQtWritesThem(path));
    CheckPair(lines[0], lines[1], 1, "LoadConnection_ex6");
    CheckPair(lines[2], lines[3], 2, "as_zustand_ex6");
    // In Windows-1252 byte 0x80 is the euro sign and 0x9F a Y with diaeresis, where Latin-1 has
    // control characters; 0xE4 is the same letter in both. The hex keeps the exact bytes beside
    // the text.
    QCOMPARE(lines[0].value(u"inputs").toObject().value(u"accessPointName").toObject(),
             QJsonObject({{"hex", "809fe4"}, {"text", QStringLiteral(u"\u20ac\u0178\u00e4")}}));
    // The value that the pointer led to is recorded although no function was there to receive it.
    QCOMPARE(lines[2].value(u"inputs").toObject(), QJsonObject({{"state", 7}}));
    // The field "missing" stands in place of the code: nothing ran, so no number may be shown that
    // could pass for an answer.
    QCOMPARE(lines[3].value(u"missing").toBool(), true);
    QVERIFY(!lines[3].contains(u"code"));
}

void CallTraceTest::unwritableTraceIsRefusedBeforeTheLibraryIsLoaded()
{
    QTemporaryDir folder; // a folder is no file to append to
    RecordingPresenter presenter;
    // The same folder serves as the place of the library, which it does not hold, and as the
    // trace's path. That the one box speaks of the trace shows that the trace is opened first and
    // that its failure ends the start with status 1.
    QCOMPARE(RunK4Test(presenter, LibraryChoice{{{folder.path()}, false}}, folder.path()), 1);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY2(
        presenter.boxes[0].text.startsWith(QStringLiteral("The call trace cannot be written to ")),
        qPrintable(presenter.boxes[0].text));
    QVERIFY(presenter.boxes[0].text.contains(QDir::toNativeSeparators(folder.path())));
}

void CallTraceTest::aLineThatCannotBeWrittenIsToldOnceAndTheCallsGoOn()
{
    FakeLibrary library;
    // Three different codes, so that each answer can be seen to come through the trace unchanged
    // even after it has stopped writing.
    library.script("UnloadConnection_ex6", {{0}, {28720}, {5}});
    FillingDevice device(300); // the first call's lines fit, the second's do not
    QStringList told;
    // The third argument receives the message when a line is lost; here it is kept for the checks.
    k4::CallTrace trace(library, device, [&told](const QString &text) { told.append(text); });

    QCOMPARE(trace.UnloadConnection_ex6(1).code(), 0);
    QVERIFY(told.isEmpty());
    QCOMPARE(trace.UnloadConnection_ex6(2).code(), 28720);
    // Taken after the call whose line was refused, to be compared once the third call has been
    // made.
    const qint64 written = device.written();
    QCOMPARE(trace.UnloadConnection_ex6(3).code(), 5);

    QCOMPARE(library.calls.size(), std::size_t(3));
    // Nothing after the line that failed: a trace with a hole would read as whole.
    QCOMPARE(device.written(), written);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].startsWith(QStringLiteral("The call trace could not be written to ")),
             qPrintable(told[0]));
    QVERIFY2(told[0].contains(QStringLiteral("no space left")), qPrintable(told[0]));
    // The message names call 2 and not its result, so it was the call line that found no room.
    QVERIFY2(told[0].contains(
                 QStringLiteral("it lacks call 2 (UnloadConnection_ex6) and every call after it.")),
             qPrintable(told[0]));
}

void CallTraceTest::aLibraryThatCannotBeLoadedLeavesTheTraceEmpty()
{
    QTemporaryDir empty;
    const QString path = empty.filePath(QStringLiteral("trace.jsonl"));
    RecordingPresenter presenter;
    QCOMPARE(RunK4Test(presenter, LibraryChoice{{{empty.path()}, false}}, path), 1);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY2(presenter.boxes[0].text.contains(QStringLiteral("could not be loaded")),
             qPrintable(presenter.boxes[0].text));
    // The run's line names the library, so with none loaded not even that line is written.
    QCOMPARE(QFileInfo(path).size(), 0);
}

void CallTraceTest::aFullDiskIsToldWithTheSystemsReason()
{
#if defined(_WIN32)
    QSKIP("a file size limit of the process is set on Linux only");
#else
    // A file that may grow no further fails as a full disk does: the line that crosses the
    // limit is written in part, and the rest fails with the system's reason.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    QString error;
    const auto file = k4::OpenTraceFile(path, error);
    QVERIFY2(file, qPrintable(error));
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Kept whole to be put back later. Just the soft limit is lowered, since a process without
    // privileges cannot raise its hard limit again.
    const rlimit kept = limit;
    limit.rlim_cur = 300;
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG, which is
    // the error that the trace has to report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    FakeLibrary library;
    QStringList told;
    k4::CallTrace trace(library, *file, [&told](const QString &text) { told.append(text); });
    for (int i = 0; i < 3; ++i)
        trace.UnloadConnection_ex6(1);
    // The limit and the signal are restored before the checks, as a failed check returns at once
    // and would leave the later tests with files of at most 300 bytes.
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(told.size(), 1);
    // The expected reason is made from the error number by Qt on this system, so the check does
    // not depend on the wording of its messages.
    QVERIFY2(told[0].contains(QStringLiteral("(%1)").arg(qt_error_string(EFBIG))),
             qPrintable(told[0]));
#endif
}

void CallTraceTest::aCallThatDidNotCompleteHasItsReasonAndNoCode()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    QString error;
    const auto file = k4::OpenTraceFile(path, error);
    QVERIFY2(file, qPrintable(error));
    EndingLibrary library;
    k4::CallTrace trace(library, *file);
    std::array<std::uint8_t, 1025> buffer{};
    std::int32_t amount = 4, length = 1024, spare = 0;
    // The caller gets the library's reason through the trace unchanged.
    QCOMPARE(trace.db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare).reason(),
             std::string(kEnded));

    const QList<QJsonObject> lines = TraceObjects(path);
    QCOMPARE(lines.size(), 2);
    CheckPair(lines[0], lines[1], 1, "db_read_ex6");
    QCOMPARE(lines[1].value(u"notCompleted").toString(), QString::fromUtf8(kEnded));
    QVERIFY(!lines[1].contains(u"code"));
    QVERIFY(!lines[1].contains(u"outputs"));

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    written.readLine();
    const std::optional<k4::TraceLine> read =
        k4::ReadTraceLine(written.readLine().trimmed(), 2, error);
    QVERIFY2(read, qPrintable(error));
    QVERIFY(!read->code);
    QCOMPARE(read->notCompleted, QString::fromUtf8(kEnded));
}

void CallTraceTest::aLineCutShortByAFullDiskIsTakenBack_data()
{
    QTest::addColumn<int>("cutIn"); // the line (0: the run's) that the disk cuts short
    QTest::addColumn<QString>("lacking");

    // Of the lines written below, 0 is the run's, 1 and 2 are call 1 and its result, 3 and 4 are
    // call 2 and its result. The message tells a lost call from a lost result.
    QTest::newRow("the run's line") << 0 << "the line that opens this run and every call of it";
    QTest::newRow("a call line") << 3 << "call 2 (UnloadConnection_ex6) and every call after it";
    QTest::newRow("a result line")
        << 4 << "the result of call 2 (UnloadConnection_ex6) and every call after it";
}

// Writes the same run twice: once with room enough, to learn the length of its lines, then on a
// FullDiskFile that ends in the middle of line cutIn. What the disk took of that line must be gone
// afterwards.
void CallTraceTest::aLineCutShortByAFullDiskIsTakenBack()
{
    QFETCH(int, cutIn);
    QFETCH(QString, lacking);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    const k4::TraceRun run{QStringLiteral("k4test"), QStringLiteral("1.0"), QStringLiteral("lib"),
                           false, 42};
    // The lines as they come without a full disk; the disk then fills up in the middle of one.
    qint64 room = 0;
    {
        QString error;
        const auto file = k4::OpenTraceFile(path, error);
        FakeLibrary library;
        k4::CallTrace trace(library, *file);
        trace.writeRun(run);
        trace.UnloadConnection_ex6(1);
        trace.UnloadConnection_ex6(2);
        const QList<QByteArray> lines = FileContentsOf(path).split('\n');
        for (int i = 0; i < cutIn; ++i)
            room += lines[i].size() + 1;
        // The middle of the line leaves slack on both sides, as the durations of the second pass
        // may have a digit more or less than those measured here.
        room += lines[cutIn].size() / 2;
    }
    // The first pass stays in the file and becomes the earlier content that taking back a line
    // must not touch.
    const QByteArray earlier = FileContentsOf(path);

    FullDiskFile file(path, room);
    FakeLibrary library;
    QStringList told;
    k4::CallTrace trace(library, file, [&told](const QString &text) { told.append(text); });
    trace.writeRun(run);
    trace.UnloadConnection_ex6(1);
    trace.UnloadConnection_ex6(2);
    trace.UnloadConnection_ex6(3);
    file.close();

    QCOMPARE(library.calls.size(), std::size_t(3)); // the dialogs' calls go on
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0], QStringLiteral("The call trace could not be written to %1 (No space left on "
                                     "device); it lacks %2.")
                          .arg(QDir::toNativeSeparators(path), lacking));
    // The trace ends with its last whole line.
    const QByteArray after = FileContentsOf(path);
    QVERIFY(after.startsWith(earlier));
    const QByteArray added = after.mid(earlier.size());
    // The index of the cut line is also the number of whole lines before it; for 0 nothing at all
    // may have been added.
    QCOMPARE(added.count('\n'), cutIn);
    QVERIFY(added.isEmpty() || added.endsWith('\n'));
    // Once a line is lost, the trace stays marked as incomplete for whoever asks later.
    QVERIFY(!trace.intact());
}

void CallTraceTest::runAndRestartLinesReadBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    QString error;
    const auto file = k4::OpenTraceFile(path, error);
    FakeLibrary library;
    k4::CallTrace trace(library, *file);
    // Whatever a path holds is escaped.
    const QString libraryFile = QStringLiteral(u"C:\\Programme\\\"Gerät\"\\Velmora6.dll");
    k4::TraceRun run{QStringLiteral("k4test"), QStringLiteral("1.0.0"), libraryFile, true, 4711};
    // As a 32-bit DLL of MinGW's names that lacks one entry point.
    k4::FoundExports names;
    // Gives each entry point a decorated name, such as db_write_ex6@8, to show that the name found
    // is recorded and not the plain one.
    for (const k4::EntryInfo &entry : k4::kEntries)
        names[std::size_t(entry.entry)] = std::string(entry.name) + "@8";
    // An empty name stands for an entry point that the library lacks.
    names[std::size_t(k4::Entry::db_read_ex6)].clear();
    run.exportNames = names;
    trace.writeRun(run);
    trace.UnloadConnection_ex6(1);
    trace.writeRestart(
        QStringLiteral("the library's process ended (killed)\n\nConnections are gone."));
    trace.UnloadConnection_ex6(2);
    QVERIFY(trace.intact());

    const QList<QByteArray> lines = FileContentsOf(path).split('\n');
    // Six lines and the empty piece after the last line end: run, call, result, restart, call,
    // result.
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines[0].startsWith("{\"event\":\"run\",\"time\":\""));
    QVERIFY(lines[3].startsWith("{\"event\":\"restart\",\"time\":\""));
    const auto runLine = k4::ReadTraceLine(lines[0], 1, error);
    QVERIFY2(runLine, qPrintable(error));
    QCOMPARE(runLine->event, k4::TraceLine::Event::Run);
    QCOMPARE(runLine->lineNumber, 1);
    QCOMPARE(runLine->run.tool, QStringLiteral("k4test"));
    QCOMPARE(runLine->run.version, QStringLiteral("1.0.0"));
    QCOMPARE(runLine->run.library, libraryFile);
    QVERIFY(runLine->run.inProcess);
    QCOMPARE(runLine->run.processId, 4711);
    QCOMPARE(runLine->run.exportNames, std::optional(names));
    const QJsonObject written = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(written.value(u"exportNames").toObject().size(), qsizetype(std::size(k4::kEntries)));
    // value() gives an undefined value for an absent key, which differs from null. The check
    // therefore shows that the lacking entry point is written as null and not left out.
    QCOMPARE(written.value(u"exportNames").toObject().value(u"db_read_ex6"), QJsonValue());
    QCOMPARE(written.value(u"exportNames").toObject().value(u"db_write_ex6"),
             QJsonValue(QStringLiteral("db_write_ex6@8")));
    static const QRegularExpression utc(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$)"));
    QVERIFY(utc.match(runLine->time).hasMatch());
    const auto restart = k4::ReadTraceLine(lines[3], 4, error);
    QVERIFY2(restart, qPrintable(error));
    QCOMPARE(restart->event, k4::TraceLine::Event::Restart);
    QCOMPARE(restart->reason,
             QStringLiteral("the library's process ended (killed)\n\nConnections are gone."));
    // The sequence numbers go on: it is the same run.
    const auto call = k4::ReadTraceLine(lines[4], 5, error);
    QVERIFY2(call, qPrintable(error));
    QCOMPARE(call->sequence, 2);
    const auto result = k4::ReadTraceLine(lines[5], 6, error);
    QVERIFY2(result, qPrintable(error));
    QCOMPARE(result->event, k4::TraceLine::Event::Result);
    QCOMPARE(result->code, 0);
    QCOMPARE(result->lineNumber, 6);
    QVERIFY(result->durationMicros);
}

void CallTraceTest::runLineFieldsReadOrRefused_data()
{
    QTest::addColumn<QByteArray>("fields"); // the fields after "place", as written
    QTest::addColumn<QString>("error");     // empty: the line reads

    QTest::newRow("none, as older run lines") << QByteArray(R"("pid":1)") << QString();
    QTest::newRow("some, one lacking")
        << QByteArray(
               R"("pid":1,"exportNames":{"db_read_ex6":"_db_read_ex6@28","as_info_ex6":null})")
        << QString();
    QTest::newRow("not an object")
        << QByteArray(R"("pid":1,"exportNames":"plain")")
        << QStringLiteral("\"exportNames\" is not an object of entry points");
    QTest::newRow("an unknown entry point")
        << QByteArray(R"("pid":1,"exportNames":{"db_reed_ex6":"db_reed_ex6"})")
        << QStringLiteral("\"exportNames\": no entry point \"db_reed_ex6\"");
    QTest::newRow("a number for a name")
        << QByteArray(R"("pid":1,"exportNames":{"db_read_ex6":28})")
        << QStringLiteral("\"exportNames\": db_read_ex6 is neither a name nor null");
    // The misspelt key is not itself complained about; what is told is that "pid" is absent.
    QTest::newRow("no process id")
        << QByteArray(R"("pids":1)") << QStringLiteral("no process id \"pid\"");
    const QString notAProcessId =
        QStringLiteral("\"pid\" is %1, not a process id (a whole number, 0 or more)");
    QTest::newRow("a process id with a fraction")
        << QByteArray(R"("pid":1.5)") << notAProcessId.arg(QStringLiteral("1.5"));
    QTest::newRow("a process id below 0")
        << QByteArray(R"("pid":-7)") << notAProcessId.arg(QStringLiteral("-7"));
}

void CallTraceTest::runLineFieldsReadOrRefused()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, error);
    const QByteArray line =
        R"({"event":"run","time":"2026-12-22T10:00:00.000000Z","tool":"k4call",)"
        R"("version":"1.0.0","library":"x","place":"host",)" +
        fields + '}';
    QString why;
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, 1, why);
    // The whole message is compared, so a line that reads must also leave it empty.
    QCOMPARE(why, error);
    QCOMPARE(read.has_value(), error.isEmpty());
    if (!read)
        return;
    // The rows that are accepted all give 1 as the process id.
    QCOMPARE(read->run.processId, 1);
    QCOMPARE(read->run.exportNames.has_value(), fields.contains("exportNames"));
    if (!read->run.exportNames)
        return;
    // What the line does not name is not known: as lacking.
    const k4::FoundExports &found = *read->run.exportNames;
    QCOMPARE(found[std::size_t(k4::Entry::db_read_ex6)], std::string("_db_read_ex6@28"));
    // A null in the line and a name the line does not mention both read back as an empty name.
    QCOMPARE(found[std::size_t(k4::Entry::as_info_ex6)], std::string());
    QCOMPARE(found[std::size_t(k4::Entry::db_write_ex6)], std::string());
}

QTEST_MAIN(CallTraceTest)
#include "tst_call_trace.moc"

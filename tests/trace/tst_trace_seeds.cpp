// Traces read whole: every seed of the fuzz corpus by the reader of today, and a trace that
// changes while it is replayed.
#include "CommunicationLibrary.h"
#include "Replay.h"
#include "TraceLines.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// A file that cannot be opened ends the whole test program through qFatal, so callers get no error
// to check; an empty result means an empty file.
QByteArray FileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The seeds that are refused on purpose (fuzz/corpus/refused.txt): "folder/name: words of the
// reason" a line; # begins a comment.
std::map<QString, QString> RefusedSeeds()
{
    std::map<QString, QString> refused;
    for (const QByteArray &line :
         FileContents(QStringLiteral(K4_FUZZ_CORPUS "/refused.txt")).split('\n')) {
        // The first ": " splits the line, so a reason may hold further colons but a seed name may
        // not hold ": ". Lines without one, such as the empty piece after the last newline, are
        // skipped.
        const qsizetype colon = line.indexOf(": ");
        if (line.startsWith('#') || colon < 0)
            continue;
        // The reason is kept untrimmed and must not be empty, because the test takes an empty
        // reason to mean that the seed has to be read. A name listed twice keeps its later reason.
        refused[QString::fromUtf8(line.left(colon))] = QString::fromUtf8(line.mid(colon + 2));
    }
    return refused;
}

// Answers every call with 0 and leaves its outputs as they were.
class ZeroLibrary final : public k4::CommunicationLibrary {
public:
    k4::CallResult call(k4::Entry, k4::Arguments) override { return k4::CallResult(0); }
};

// One line of the trace, newline included; the result with the same seq has to follow it. The
// newline is an ordinary literal because a raw string would keep the backslash and the n as two
// characters.
QByteArray ZustandCall(int seq)
{
    return R"({"seq":)" + QByteArray::number(seq) +
           R"(,"event":"call","time":"2026-12-22T10:00:00.000001Z","entry":"as_zustand_ex6",)"
           R"("inputs":{"state":0}})"
           "\n";
}

QByteArray ZustandResult(int seq)
{
    return R"({"seq":)" + QByteArray::number(seq) +
           R"(,"event":"result","entry":"as_zustand_ex6","code":0,"outputs":{"state":0}})"
           "\n";
}

// Calls enough that the replay's reading holds only a part of them at a time.
QByteArray Calls(int count)
{
    QByteArray calls;
    for (int seq = 1; seq <= count; ++seq)
        calls += ZustandCall(seq) + ZustandResult(seq);
    return calls;
}

// The expected messages spell this number out as "the 2000 calls checked", so both must change
// together.
constexpr int kCalls = 2000;

} // namespace

// Qt Test runs each slot once for every row that its _data twin adds. Seeds are listed from disk
// at run time, so a new seed file becomes a row without a change here.
class TraceSeedsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySeedIsReadOrRefusedForItsReason_data();
    void everySeedIsReadOrRefusedForItsReason();
    void aTraceChangedDuringItsReplaySaysHowManyCallsWereMade_data();
    void aTraceChangedDuringItsReplaySaysHowManyCallsWereMade();
};

void TraceSeedsTest::everySeedIsReadOrRefusedForItsReason_data()
{
    QTest::addColumn<QString>("seed"); // folder/name under fuzz/corpus
    QTest::addColumn<QString>("reason");
    const std::map<QString, QString> refused = RefusedSeeds();
    std::size_t listed = 0;
    for (const QString &folder : {QStringLiteral("trace_line"), QStringLiteral("trace_file")}) {
        const QDir seeds(QStringLiteral(K4_FUZZ_CORPUS "/") + folder);
        QVERIFY(seeds.exists());
        for (const QString &name : seeds.entryList(QDir::Files, QDir::Name)) {
            const QString seed = folder + u'/' + name;
            const auto it = refused.find(seed);
            // A seed turns up once at most, so the count reaches the size of the list only if each
            // listed name was found.
            listed += it != refused.end() ? 1 : 0;
            QTest::newRow(qPrintable(seed))
                << seed << (it != refused.end() ? it->second : QString());
        }
    }
    // A seed that the list names and the corpus lacks would hide a stale list.
    QCOMPARE(listed, refused.size());
}

void TraceSeedsTest::everySeedIsReadOrRefusedForItsReason()
{
    QFETCH(QString, seed);
    QFETCH(QString, reason);
    const QByteArray bytes = FileContents(QStringLiteral(K4_FUZZ_CORPUS "/") + seed);
    QString error;
    bool read = false;
    if (seed.startsWith(QStringLiteral("trace_line/"))) {
        const auto line = k4::ReadTraceLine(bytes, 1, error);
        read = line.has_value();
        if (line && !line->lacking.isEmpty())
            qInfo("%s lacks %s: read at its default", qPrintable(seed),
                  qPrintable(line->lacking.join(QStringLiteral(", "))));
    } else {
        QBuffer in;
        // The data is set before the buffer is opened, since QBuffer ignores setData while it is
        // open.
        in.setData(bytes);
        QVERIFY(in.open(QIODevice::ReadOnly));
        TraceCallReader reader(in, seed, -1);
        for (TraceCallReader::Read got; (got = reader.next()) != TraceCallReader::Read::End;) {
            if (got == TraceCallReader::Read::Refused)
                break;
        }
        // The verdict comes from the reader's error and not from how the loop ended, so an error
        // left at End counts as a refusal too.
        error = reader.error();
        read = error.isEmpty();
        for (const QString &warning : reader.warnings())
            qInfo("%s: %s", qPrintable(seed), qPrintable(warning));
    }
    if (reason.isEmpty())
        QVERIFY2(read, qPrintable(QStringLiteral("%1 is refused: %2").arg(seed, error)));
    else
        QVERIFY2(!read && error.contains(reason),
                 qPrintable(QStringLiteral("%1 should be refused for %2, not %3")
                                .arg(seed, reason, read ? QStringLiteral("read") : error)));
}

void TraceSeedsTest::aTraceChangedDuringItsReplaySaysHowManyCallsWereMade_data()
{
    QTest::addColumn<QByteArray>("after"); // what the file holds once two calls were made
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("made"); // the calls made before the change was found
    const QByteArray calls = Calls(kCalls);
    QByteArray changed = calls;
    changed.replace(ZustandResult(1500), "not a line\n");
    QTest::newRow("a line changed")
        << changed << "changed while it was replayed (line 3000: not a JSON object" << 1499;
    QTest::newRow("cut shorter")
        << calls.left(calls.indexOf(ZustandCall(1001)))
        << "changed while it was replayed (it ended at line 2000, before the 2000 calls checked)"
        << 1000;
    QTest::newRow("cut in a line")
        << calls.left(calls.indexOf(ZustandCall(1500)) + 10)
        << "changed while it was replayed (it ended at line 2999, before the 2000 calls checked)"
        << 1499;
}

// The rows differ from the checked trace only from call 1001 on, so calls read ahead before the
// file is rewritten are the same in both versions.
void TraceSeedsTest::aTraceChangedDuringItsReplaySaysHowManyCallsWereMade()
{
    QFETCH(QByteArray, after);
    QFETCH(QString, told);
    QFETCH(int, made);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    const QByteArray calls = Calls(kCalls);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(calls) == calls.size());
    file.close();
    ReplayRun run(
        path, [] { return std::make_unique<ZeroLibrary>(); }, {}, false, [](const QByteArray &) {});
    // The check, then two calls; then the file is written anew.
    while (run.step([&run] { return run.checking() || run.replayed() < 2; })) {
        // Leaves the loop as soon as two calls are made, before another step could make a third.
        if (!run.checking() && run.replayed() == 2)
            break;
    }
    // Also catches a run that stopped early, which would make the rewrite below pointless.
    QCOMPARE(run.replayed(), 2);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(after) == after.size());
    file.close();
    while (run.step([] { return true; })) {
    }
    QCOMPARE(run.outcome(), ReplayOutcome::Refused);
    // Only the start and the end of the message are compared, so the rows can leave out the detail
    // between them. The number at the end counts from the first call, including the two made
    // before the rewrite.
    QVERIFY2(run.error().startsWith(path + u' ' + told), qPrintable(run.error()));
    QVERIFY2(run.error().endsWith(QStringLiteral("; %1 calls were made").arg(made)),
             qPrintable(run.error()));
}

QTEST_GUILESS_MAIN(TraceSeedsTest)
#include "tst_trace_seeds.moc"

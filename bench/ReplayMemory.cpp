/*
 * Records a short session with k4call, stretches it into a trace of the wanted length by repeating
 * the recorded read, and then runs two processes on that trace: the replay and the bare reader
 * that is its floor. Both run with their peak memory watched, and the two peaks make up the
 * returned figure. The session, script and trace live in a temporary folder, removed when the
 * function returns.
 */
#include "ReplayMemory.h"

#include "Processes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace {

QByteArray Contents(const QString &path)
{
    QFile file(path);
    // There is no other way out after a call of Fail, here and below, so the code relies on it not
    // returning.
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read " + path.toStdString());
    return file.readAll();
}

void Write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        Fail("cannot write " + path.toStdString());
}

} // namespace

Figure MeasureReplayMemory(const std::string &folder, long calls)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        Fail("cannot make a folder for the trace");
    const std::string k4call = folder + "/k4call";
    const std::string library = K4_SIMULATOR_PATH;

    // One real session, so that the replay agrees: the connection, then one data block read.
    const QString script = scratch.filePath(QStringLiteral("session.txt"));
    const QString session = scratch.filePath(QStringLiteral("session.jsonl"));
    Write(script, "LoadConnection_ex6 connectionNumber=1\n"
                  "db_read_ex6 blockNumber=1 amount=16 bufferLength=16\n");
    RunProcess(k4call, {"--library", library, "--trace", session.toStdString(), "--script",
                        script.toStdString()});
    const QList<QByteArray> lines = Contents(session).split('\n');
    if (lines.size() < 5)
        Fail("the recorded session is not a run line and two calls");

    // The read again and again, each with its own sequence number, as one long run records it.
    const QString trace = scratch.filePath(QStringLiteral("trace.jsonl"));
    QFile out(trace);
    if (!out.open(QIODevice::WriteOnly))
        Fail("cannot write the trace");
    const QByteArray head = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n';
    out.write(head);
    // The read is the session's second call. Cutting this prefix leaves the rest of each line,
    // ready to follow a new number.
    const QByteArray sequence = "{\"seq\":2,";
    const QByteArray call = lines[3].mid(sequence.size()) + '\n';
    const QByteArray result = lines[4].mid(sequence.size()) + '\n';
    if (!lines[3].startsWith(sequence) || !lines[4].startsWith(sequence))
        Fail("the read's lines do not begin with its sequence number");
    // Counts from 2 because the head already holds call 1: with calls at 1000, 999 reads are
    // written.
    for (long seq = 2; seq <= calls; ++seq) {
        const QByteArray number = "{\"seq\":" + QByteArray::number(qlonglong(seq)) + ',';
        out.write(number + call);
        out.write(number + result);
    }
    // The child processes open the trace by its path, so what is still buffered here must reach
    // the file first.
    if (!out.flush())
        Fail("cannot write the trace");
    out.close();

    // k4call fails the run (and the benchmark) when the replay does not agree.
    const ProcessRun ours = RunProcess(
        k4call, {"--library", library, "--replay", trace.toStdString()}, PeakMemory::Watched);
    const ProcessRun floor =
        RunProcess(folder + "/k4bench_replay_floor", {trace.toStdString()}, PeakMemory::Watched);
    return {"replay_memory",
            "peak memory, k4call --replay of " + std::to_string(calls) + " calls (process)",
            ours.peakMegabytes,
            floor.peakMegabytes,
            "MB",
            Figure::Judged::AtMost,
            64};
}

#include "Replay.h"
#include "NumberText.h"

#include "CallWords.h"
#include "NameText.h"

#include "CommunicationLibrary.h"
#include "ResultReporting.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

namespace {

struct Difference {
    QString name;
    QJsonValue recorded, now;
};

// A replayed call's code as the report holds it, null for a missing entry point (a call that did
// not complete ends the replay before it is compared).
QJsonValue ResultValue(const k4::CallResult &result)
{
    return result.returned() ? QJsonValue(result.code()) : QJsonValue();
}

QString CodeText(const QJsonValue &code)
{
    if (!code.isDouble())
        return QStringLiteral("no call (the entry point is missing)");
    return k4::CallResultText(k4::CallResult(std::int32_t(code.toInteger())));
}

// Both values, for a reader: numbers as they are, bytes from their first difference on.
QString DifferenceText(const Difference &difference)
{
    if (difference.name == QStringLiteral("code"))
        return QStringLiteral("code: recorded %1, now %2")
            .arg(CodeText(difference.recorded), CodeText(difference.now));
    if (difference.name == QStringLiteral("result") && difference.recorded.isString())
        return QStringLiteral("the call did not complete when recorded (%1); now %2")
            .arg(difference.recorded.toString().simplified(), CodeText(difference.now));
    if (difference.name == QStringLiteral("result"))
        return QStringLiteral("no result was recorded (the call did not return); now %1")
            .arg(CodeText(difference.now));
    const QString recorded = difference.recorded.isString()
                                 ? difference.recorded.toString()
                                 : QString::number(difference.recorded.toInteger());
    const QString now = difference.now.isString() ? difference.now.toString()
                                                  : QString::number(difference.now.toInteger());
    if (!difference.recorded.isString() || !difference.now.isString())
        return QStringLiteral("%1: recorded %2, now %3").arg(difference.name, recorded, now);
    qsizetype first = 0;
    while (first < recorded.size() && first < now.size() && recorded[first] == now[first])
        ++first;
    first -= first % 2;
    constexpr qsizetype kShownDigits = 32;
    const auto excerpt = [&](const QString &hex) {
        return hex.mid(first, kShownDigits) +
               (hex.size() > first + kShownDigits ? QStringLiteral("…") : QString());
    };
    return QStringLiteral("%1: bytes differ from byte %2 (of %3 recorded, %4 now): recorded %5, "
                          "now %6")
        .arg(difference.name)
        .arg(first / 2)
        .arg(recorded.size() / 2)
        .arg(now.size() / 2)
        .arg(excerpt(recorded), excerpt(now));
}

std::vector<Difference> Compare(const TraceCall &recorded, const k4::CallResult &result,
                                const QJsonObject &outputs, const QSet<QString> &ignored)
{
    const QString entry = k4::NameText(recorded.call.entry->name);
    const auto wanted = [&](const QString &name) {
        return !ignored.contains(name) && !ignored.contains(entry + u'.' + name);
    };
    const QJsonValue code = ResultValue(result);
    std::vector<Difference> differences;
    if (!recorded.result || !recorded.result->notCompleted.isEmpty()) {
        const QJsonValue why =
            recorded.result ? QJsonValue(recorded.result->notCompleted) : QJsonValue();
        differences.push_back({QStringLiteral("result"), why, code});
        return differences;
    }
    const QJsonValue recordedCode =
        recorded.result->code ? QJsonValue(*recorded.result->code) : QJsonValue();
    if (recordedCode != code && wanted(QStringLiteral("code")))
        differences.push_back({QStringLiteral("code"), recordedCode, code});
    // A call that was not made on one side has no outputs to compare.
    if (!recordedCode.isDouble() || !code.isDouble())
        return differences;
    QStringList names = recorded.result->values.keys();
    // An output that the recording lacks (written before it was added) is not compared.
    for (const QString &name : outputs.keys()) {
        if (!names.contains(name) && !recorded.result->lacking.contains(name))
            names.append(name);
    }
    for (const QString &name : names) {
        const QJsonValue before = recorded.result->values.value(name);
        const QJsonValue now = outputs.value(name);
        if (before != now && wanted(name))
            differences.push_back({name, before, now});
    }
    return differences;
}

bool Blank(const QByteArray &line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

QString ReportText(const TraceCall &recorded, const Difference &difference, bool json)
{
    const QString entry = k4::NameText(recorded.call.entry->name);
    if (json) {
        const QJsonObject line{{"seq", qint64(recorded.call.sequence)},
                               {"line", qint64(recorded.lineNumber())},
                               {"entry", entry},
                               {"name", difference.name},
                               {"recorded", difference.recorded},
                               {"now", difference.now}};
        return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    }
    return QStringLiteral("seq %1 %2 (line %3): %4")
        .arg(recorded.call.sequence)
        .arg(entry)
        .arg(recorded.lineNumber())
        .arg(DifferenceText(difference));
}

// Every name that --ignore may give alone: the code, and each output of any entry.
QStringList ResultNames(const k4::EntryInfo *only)
{
    QStringList names{QStringLiteral("code")};
    for (const k4::EntryInfo &entry : k4::kEntries) {
        if (only && &entry != only)
            continue;
        for (const k4::ParamInfo &param : entry.params) {
            if (param.isOutput() && !names.contains(k4::NameText(param.name)))
                names.append(k4::NameText(param.name));
        }
    }
    return names;
}

} // namespace

TraceCallReader::TraceCallReader(QIODevice &in, const QString &name, qint64 end)
    : m_reader(in, end)
    , m_name(name)
{
}

TraceCallReader::Read TraceCallReader::refuse(const QString &why)
{
    m_reason = why;
    m_error = QStringLiteral("%1, line %2: %3").arg(m_name).arg(m_reader.lineNumber()).arg(why);
    m_ended = true;
    return Read::Refused;
}

TraceCallReader::Read TraceCallReader::handPending()
{
    m_call = std::move(*m_pending);
    m_pending.reset();
    return Read::Call;
}

TraceCallReader::Read TraceCallReader::next()
{
    if (m_held) {
        k4::TraceLine held = std::move(*m_held);
        m_held.reset();
        if (const auto read = take(std::move(held)))
            return *read;
    }
    if (m_ended)
        return m_error.isEmpty() ? Read::End : Read::Refused;
    QByteArray line;
    while (m_reader.next(line)) {
        if (Blank(line))
            continue;
        QString why;
        std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, m_reader.lineNumber(), why);
        if (!read && !m_reader.lineEnded() && k4::IsCutShort(line)) {
            m_cutLine = m_reader.lineNumber();
            m_cutOffset = m_reader.offset() - line.size();
            break;
        }
        if (!read)
            return refuse(why);
        // A call without its result is handed before the line that follows it is taken.
        if (m_pending && read->event != k4::TraceLine::Event::Result) {
            m_held = std::move(read);
            return handPending();
        }
        if (const auto got = take(std::move(*read)))
            return *got;
    }
    if (!m_reader.error().isEmpty())
        return refuse(m_reader.error());
    m_ended = true;
    return m_pending ? handPending() : Read::End;
}

std::optional<TraceCallReader::Read> TraceCallReader::take(k4::TraceLine read)
{
    switch (read.event) {
    case k4::TraceLine::Event::Result:
        if (!m_pending || m_pending->call.sequence != read.sequence ||
            m_pending->call.entry != read.entry)
            return refuse(QStringLiteral("a result of %1 (seq %2) without its call line")
                              .arg(k4::NameText(read.entry->name))
                              .arg(read.sequence));
        warnLacking(read, nullptr);
        m_pending->result = std::move(read);
        return handPending();
    case k4::TraceLine::Event::Call: {
        // Such calls still replay, as one run in a fresh library; but the run line is what tells
        // where a run began, so a trace cut from within a run replays without its first calls.
        if (!m_runSeen) {
            m_runSeen = true;
            m_warnings.append(QStringLiteral("no run line before the call at line %1: the calls "
                                             "up to the next run line are replayed as one run, "
                                             "in a fresh library (a trace cut from within a run "
                                             "lacks the calls that opened its connections)")
                                  .arg(read.lineNumber));
        }
        TraceCall call;
        call.frame = std::make_unique<CallFrame>(*read.entry);
        ApplyInputs(*call.frame, read);
        QString why;
        if (!call.frame->prepare(why))
            return refuse(why);
        warnLacking(read, call.frame.get());
        call.call = std::move(read);
        // Its result line, if any, comes next.
        m_pending = std::move(call);
        return std::nullopt;
    }
    case k4::TraceLine::Event::Run:
    case k4::TraceLine::Event::Restart:
        if (read.event == k4::TraceLine::Event::Run) {
            m_program = read.run.tool + u' ' + read.run.version;
            m_runSeen = true;
        }
        m_fresh = std::move(read);
        return Read::Fresh;
    }
    return std::nullopt;
}

void TraceCallReader::warnLacking(const k4::TraceLine &line, const CallFrame *frame)
{
    const QString entry = k4::NameText(line.entry->name);
    for (const QString &name : line.lacking) {
        const QString key = m_program + u'\n' + entry + u'.' + name + (frame ? u'<' : u'>');
        if (m_warned.contains(key))
            continue;
        m_warned.insert(key);
        const QString traces = m_program.isEmpty() ? QStringLiteral("lines before any run line")
                                                   : QStringLiteral("traces of %1").arg(m_program);
        QString what;
        if (!frame) {
            what = QStringLiteral("output %1 of %2; it is not compared").arg(name, entry);
        } else {
            const k4::ParamInfo &param =
                line.entry->params[std::size_t(line.entry->indexOf(name.toStdString()))];
            what = QStringLiteral("input %1 of %2; read at its default %3")
                       .arg(name, entry,
                            param.isScalar() ? QString::number(frame->scalar(param.name))
                                             : QStringLiteral("(as its dialog passes it)"));
        }
        m_warnings.append(
            QStringLiteral("%1 lack %2 (first at line %3)").arg(traces, what).arg(line.lineNumber));
    }
}

bool ReadTrace(QIODevice &in, const QString &name, qint64 end, const TraceVisitor &visit,
               QString &error, std::int64_t *cutLine)
{
    TraceCallReader reader(in, name, end);
    for (;;) {
        switch (reader.next()) {
        case TraceCallReader::Read::Call:
            visit.call(reader.call());
            break;
        case TraceCallReader::Read::Fresh:
            if (visit.fresh)
                visit.fresh(reader.fresh());
            break;
        case TraceCallReader::Read::End:
            if (cutLine)
                *cutLine = reader.cutLine();
            return true;
        case TraceCallReader::Read::Refused:
            error = reader.error();
            return false;
        }
    }
}

std::optional<QSet<QString>> IgnoredNames(const QStringList &values, QString &error)
{
    QSet<QString> names;
    for (const QString &value : values) {
        for (const QString &part : value.split(u',')) {
            const QString name = part.trimmed();
            if (name.isEmpty())
                continue;
            const qsizetype dot = name.indexOf(u'.');
            const k4::EntryInfo *entry =
                dot < 0 ? nullptr : k4::FindEntry(name.left(dot).toStdString());
            if (dot >= 0 && !entry) {
                error = QStringLiteral("--ignore: no entry point %1 (in %2)")
                            .arg(k4::QuotedWord(name.left(dot)), k4::QuotedWord(name));
                return std::nullopt;
            }
            const QStringList known = ResultNames(entry);
            if (!known.contains(dot < 0 ? name : name.mid(dot + 1))) {
                error = entry
                            ? QStringLiteral("--ignore: %1 has no output %2 (it has %3)")
                                  .arg(k4::NameText(entry->name), k4::QuotedWord(name.mid(dot + 1)),
                                       known.join(QStringLiteral(", ")))
                            : QStringLiteral("--ignore: no entry point has an output %1 "
                                             "(there are %2)")
                                  .arg(k4::QuotedWord(name), known.join(QStringLiteral(", ")));
                return std::nullopt;
            }
            names.insert(name);
        }
    }
    return names;
}

ReplayRun::ReplayRun(const QString &path, LibraryStart start, QSet<QString> ignored, bool json,
                     std::function<void(const QByteArray &)> report)
    : m_path(path)
    , m_start(std::move(start))
    , m_ignored(std::move(ignored))
    , m_json(json)
    , m_report(std::move(report))
    , m_file(path)
{
}

ReplayRun::~ReplayRun() = default;

bool ReplayRun::refuse(const QString &why)
{
    m_error = why;
    m_outcome = ReplayOutcome::Refused;
    return finish();
}

bool ReplayRun::finish()
{
    m_reader.reset();
    m_library.reset();
    m_phase = Phase::Done;
    return false;
}

bool ReplayRun::begin()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1: %2").arg(m_path, m_file.errorString()));
    // Checked whole before the first call, so it is read twice.
    if (m_file.isSequential())
        return refuse(QStringLiteral("%1: a trace is read twice, so it must be a file, not a pipe")
                          .arg(m_path));
    m_size = m_file.size();
    m_reader = std::make_unique<TraceCallReader>(m_file, m_path, -1);
    m_phase = Phase::Checking;
    return true;
}

bool ReplayRun::check(const std::function<bool()> &goOn)
{
    for (;;) {
        switch (m_reader->next()) {
        case TraceCallReader::Read::Call:
            ++m_calls;
            break;
        case TraceCallReader::Read::Fresh:
            break;
        case TraceCallReader::Read::Refused:
            return refuse(m_reader->error());
        case TraceCallReader::Read::End: {
            m_cutLine = m_reader->cutLine();
            if (m_calls == 0)
                return refuse(
                    QStringLiteral("%1 holds no call to replay%2")
                        .arg(m_path, m_cutLine == 0
                                         ? QString()
                                         : QStringLiteral(" (its line %1 is cut short: the program "
                                                          "that wrote it ended while writing)")
                                               .arg(m_cutLine)));
            m_lacking = m_reader->warnings();
            // The line cut short is not read again.
            const qint64 checked = m_cutLine > 0 ? m_reader->cutOffset() : m_file.pos();
            if (!m_file.seek(0))
                return refuse(QStringLiteral("%1: %2").arg(m_path, m_file.errorString()));
            m_reader = std::make_unique<TraceCallReader>(m_file, m_path, checked);
            m_phase = Phase::Calling;
            return true;
        }
        }
        if (!goOn())
            return true;
    }
}

bool ReplayRun::make(TraceCall &recorded)
{
    if (!m_library)
        m_library = m_start();
    ++m_made;
    CallFrame &frame = *recorded.frame;
    const k4::CallResult result = m_library->call(frame.entry().entry, frame.arguments());
    if (result.state() == k4::CallResult::State::NotCompleted) {
        // What follows relied on the call that did not complete.
        m_error = QStringLiteral("seq %1 %2 (line %3 of %4): %5")
                      .arg(recorded.call.sequence)
                      .arg(k4::NameText(frame.entry().name))
                      .arg(recorded.call.lineNumber)
                      .arg(m_path, k4::CallResultText(result).simplified());
        m_outcome = ReplayOutcome::NotCompleted;
        return finish();
    }
    const QJsonObject outputs =
        result.returned() ? k4::CallOutputs(frame.entry(), frame.arguments(), frame.offered())
                          : QJsonObject();
    const std::vector<Difference> differences = Compare(recorded, result, outputs, m_ignored);
    ++m_replayed;
    if (!differences.empty())
        ++m_differing;
    for (const Difference &difference : differences)
        m_report(ReportText(recorded, difference, m_json).toUtf8() + '\n');
    return true;
}

bool ReplayRun::call(const std::function<bool()> &goOn)
{
    for (;;) {
        switch (m_reader->next()) {
        case TraceCallReader::Read::Call:
            if (!make(m_reader->call()))
                return false;
            break;
        case TraceCallReader::Read::Fresh: {
            // The library of the recorded run ended there, its connections with it; but a run of
            // the same k4call session went on with the session's library.
            const k4::TraceLine &fresh = m_reader->fresh();
            if (fresh.event == k4::TraceLine::Event::Run) {
                const bool sameSession = !fresh.run.session.isEmpty() &&
                                         fresh.run.session == m_session &&
                                         fresh.run.sessionProcessId == m_sessionProcessId;
                m_session = fresh.run.session;
                m_sessionProcessId = fresh.run.sessionProcessId;
                if (sameSession)
                    break;
            }
            m_library.reset();
            break;
        }
        case TraceCallReader::Read::Refused:
            return changed(
                QStringLiteral("line %1: %2").arg(m_reader->lineNumber()).arg(m_reader->reason()));
        case TraceCallReader::Read::End: {
            // What the check read ends at a line's end: less, or a line cut short, came of a
            // change since.
            if (m_made < m_calls || m_reader->cutLine() > 0)
                return changed(QStringLiteral("it ended at line %1, before the %2 calls checked")
                                   .arg(m_reader->lineNumber())
                                   .arg(m_calls));
            m_library.reset();
            QJsonObject summary{{"replayed", qint64(m_replayed)},
                                {"differing", qint64(m_differing)}};
            if (m_cutLine > 0)
                summary.insert(QStringLiteral("cutShortLine"), qint64(m_cutLine));
            if (m_json)
                m_report(QJsonDocument(summary).toJson(QJsonDocument::Compact) + '\n');
            else
                m_report(QStringLiteral("%1 replayed: %2\n")
                             .arg(k4::CountText(m_replayed, u"call", u"calls"),
                                  m_differing == 0 ? (m_replayed == 1 ? QStringLiteral("it agrees")
                                                                      : QStringLiteral("all agree"))
                                  : m_differing == 1 ? QStringLiteral("1 differs")
                                                     : QStringLiteral("%1 differ").arg(m_differing))
                             .toUtf8());
            m_outcome = m_differing == 0 ? ReplayOutcome::Agrees : ReplayOutcome::Differs;
            return finish();
        }
        }
        if (!goOn())
            return true;
    }
}

bool ReplayRun::changed(const QString &where)
{
    return refuse(QStringLiteral("%1 changed while it was replayed (%2); %3 made")
                      .arg(m_path, where, k4::CountText(m_made, u"call was", u"calls were")));
}

QStringList ReplayRun::warnings() const
{
    QStringList warnings;
    for (const QString &lacking : m_lacking)
        warnings.append(QStringLiteral("%1: %2").arg(m_path, lacking));
    if (m_cutLine > 0 &&
        (m_outcome == ReplayOutcome::Agrees || m_outcome == ReplayOutcome::Differs))
        warnings.append(QStringLiteral("%1, %2").arg(
            m_path, k4::CutShortText(m_cutLine, m_replayed, QStringLiteral("replayed"))));
    return warnings;
}

bool ReplayRun::step(const std::function<bool()> &goOn)
{
    if (m_phase == Phase::Begin && !begin())
        return false;
    if (m_phase == Phase::Checking && (!check(goOn) || m_phase == Phase::Checking))
        return m_phase != Phase::Done;
    if (m_phase == Phase::Calling)
        return call(goOn);
    return false;
}

int ReplayRun::percent() const
{
    switch (m_phase) {
    case Phase::Checking:
        return m_size > 0 ? int(m_file.pos() * 100 / m_size) : 0;
    case Phase::Calling:
        return int(m_made * 100 / m_calls);
    case Phase::Done:
        return 100;
    case Phase::Begin:
        break;
    }
    return 0;
}

ReplayOutcome Replay(const QString &path, const LibraryStart &start, const QSet<QString> &ignored,
                     bool json, const std::function<void(const QByteArray &)> &report,
                     QString &error, QStringList *warnings)
{
    ReplayRun run(path, start, ignored, json, report);
    while (run.step([] { return true; })) {
    }
    error = run.error();
    if (warnings)
        *warnings = run.warnings();
    return run.outcome();
}

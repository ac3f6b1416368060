#include "Replay.h"

#include "CallWords.h"
#include "NameText.h"

#include "CommunicationLibrary.h"
#include "ResultReporting.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

namespace {

// One deviation of a call: `name` is an output's name, "code", or "result" when the recording
// holds no completed result to compare with.
struct Difference {
    QString name;
    QJsonValue recorded, now;
};

// A replayed call's code as the report holds it, null for a missing entry point (a call that did
// not complete ends the replay before it is compared).
QJsonValue ResultValue(const CallResult &result)
{
    return result.returned() ? QJsonValue(result.code()) : QJsonValue();
}

QString CodeText(const QJsonValue &code)
{
    if (!code.isDouble())
        return QStringLiteral("no call (the entry point is missing)");
    return k4::CallResultText(CallResult(std::int32_t(code.toInteger())));
}

// Both values, for a reader: numbers as they are, bytes from their first difference on.
QString DifferenceText(const Difference &difference)
{
    if (difference.name == QStringLiteral("code"))
        return QStringLiteral("code: recorded %1, now %2")
            .arg(CodeText(difference.recorded), CodeText(difference.now));
    // Compare puts a string here when the trace tells why the call did not complete, and null when
    // the call has no result line; the second case is handled below.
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
    // Unless both sides are texts, there are no hex digits to line up, so both values are shown
    // whole.
    if (!difference.recorded.isString() || !difference.now.isString())
        return QStringLiteral("%1: recorded %2, now %3").arg(difference.name, recorded, now);
    qsizetype first = 0;
    while (first < recorded.size() && first < now.size() && recorded[first] == now[first])
        ++first;
    // Two hex digits make a byte, so the position is rounded down to a byte's first digit. For
    // 0A1F and 0A1E the first difference is at digit 3, which becomes 2: byte 1, with the excerpts
    // 1F and 1E. When one text is the beginning of the other, the shorter one's excerpt is empty.
    first -= first % 2;
    // Sixteen bytes; an ellipsis marks that more follow.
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

std::vector<Difference> Compare(const TraceCall &recorded, const CallResult &result,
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
    for (const QString &name : outputs.keys()) {
        if (!names.contains(name))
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
    // True for an empty line as well.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

QString ReportText(const TraceCall &recorded, const Difference &difference, bool json)
{
    const QString entry = k4::NameText(recorded.call.entry->name);
    if (json) {
        // Qt leaves a member with an undefined value out of the object, so an output missing on
        // one side has no "recorded" or "now" here, whereas a null is written as null.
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
        // Compared by address, so `only` must point into kEntries. Null takes in every entry.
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

bool ReadTrace(QIODevice &in, const QString &name, qint64 end, const TraceVisitor &visit,
               QString &error)
{
    k4::LineReader reader(in, end);
    const auto refuse = [&](const QString &why) {
        error = QStringLiteral("%1, line %2: %3").arg(name).arg(reader.lineNumber()).arg(why);
        return false;
    };
    // The call whose result line may come next.
    std::optional<TraceCall> pending;
    const auto hand = [&] {
        if (pending)
            visit.call(*pending);
        pending.reset();
    };
    QByteArray line;
    while (reader.next(line)) {
        if (Blank(line))
            continue;
        QString why;
        std::optional<k4::TraceLine> read = k4::ReadTraceLine(line, reader.lineNumber(), why);
        if (!read)
            return refuse(why);
        switch (read->event) {
        case k4::TraceLine::Event::Result:
            if (!pending || pending->call.sequence != read->sequence ||
                pending->call.entry != read->entry)
                return refuse(QStringLiteral("a result of %1 (seq %2) without its call line")
                                  .arg(k4::NameText(read->entry->name))
                                  .arg(read->sequence));
            pending->result = std::move(read);
            hand();
            break;
        case k4::TraceLine::Event::Call: {
            hand();
            TraceCall call;
            call.frame = std::make_unique<CallFrame>(*read->entry);
            ApplyInputs(*call.frame, *read);
            if (!call.frame->prepare(why))
                return refuse(why);
            call.call = std::move(*read);
            pending = std::move(call);
            break;
        }
        case k4::TraceLine::Event::Run:
        case k4::TraceLine::Event::Restart:
            hand();
            if (visit.fresh)
                visit.fresh(*read);
            break;
        }
    }
    if (!reader.error().isEmpty())
        return refuse(reader.error());
    hand();
    return true;
}

std::optional<QSet<QString>> IgnoredNames(const QStringList &values, QString &error)
{
    QSet<QString> names;
    for (const QString &value : values) {
        // Accepts several names in one value as well as several values; empty parts, as in "a,,b",
        // are skipped.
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
            // Without an entry prefix this covers the outputs of all entries, with one only those
            // of that entry. An unknown name is refused, or a typing error would silently ignore
            // nothing.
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
            // Kept with its prefix, as Compare looks for both forms.
            names.insert(name);
        }
    }
    return names;
}

ReplayOutcome Replay(const QString &path, const LibraryStart &start, const QSet<QString> &ignored,
                     bool json, const std::function<void(const QByteArray &)> &report,
                     QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return ReplayOutcome::Refused;
    }
    // Checked whole before the first call, so it is read twice.
    if (file.isSequential()) {
        error =
            QStringLiteral("%1: a trace is read twice, so it must be a file, not a pipe").arg(path);
        return ReplayOutcome::Refused;
    }
    std::int64_t calls = 0;
    TraceVisitor count;
    count.call = [&calls](TraceCall &) {
        ++calls;
    };
    if (!ReadTrace(file, path, -1, count, error))
        return ReplayOutcome::Refused;
    if (calls == 0) {
        error = QStringLiteral("%1 holds no call to replay").arg(path);
        return ReplayOutcome::Refused;
    }
    const qint64 checked = file.pos();
    if (!file.seek(0)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return ReplayOutcome::Refused;
    }

    std::unique_ptr<CommunicationLibrary> library;
    std::int64_t replayed = 0, differing = 0;
    QString notCompleted; // the replayed call that did not complete, and why
    TraceVisitor make;
    // The library of the recorded run ended there: its connections are gone.
    make.fresh = [&library](const k4::TraceLine &) {
        library.reset();
    };
    make.call = [&](TraceCall &recorded) {
        // What follows relied on the call that did not complete.
        if (!notCompleted.isEmpty())
            return;
        if (!library)
            library = start();
        CallFrame &frame = *recorded.frame;
        const CallResult result = library->call(frame.entry().entry, frame.arguments());
        if (result.state() == CallResult::State::NotCompleted) {
            notCompleted = QStringLiteral("seq %1 %2 (line %3 of %4): %5")
                               .arg(recorded.call.sequence)
                               .arg(k4::NameText(frame.entry().name))
                               .arg(recorded.call.lineNumber)
                               .arg(path, k4::CallResultText(result).simplified());
            return;
        }
        const QJsonObject outputs =
            result.returned() ? k4::CallOutputs(frame.entry(), frame.arguments(), frame.offered())
                              : QJsonObject();
        const std::vector<Difference> differences = Compare(recorded, result, outputs, ignored);
        ++replayed;
        if (!differences.empty())
            ++differing;
        for (const Difference &difference : differences)
            report(ReportText(recorded, difference, json).toUtf8() + '\n');
    };
    if (!ReadTrace(file, path, checked, make, error))
        return ReplayOutcome::Refused;
    library.reset();
    if (!notCompleted.isEmpty()) {
        error = notCompleted;
        return ReplayOutcome::NotCompleted;
    }

    if (json)
        report(QJsonDocument(
                   QJsonObject{{"replayed", qint64(replayed)}, {"differing", qint64(differing)}})
                   .toJson(QJsonDocument::Compact) +
               '\n');
    else
        report((differing == 0
                    ? QStringLiteral("%1 calls replayed: all agree\n").arg(replayed)
                    : QStringLiteral("%1 calls replayed: %2 differ\n").arg(replayed).arg(differing))
                   .toUtf8());
    return differing == 0 ? ReplayOutcome::Agrees : ReplayOutcome::Differs;
}

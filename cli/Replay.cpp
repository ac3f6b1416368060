#include "Replay.h"

#include "CallWords.h"
#include "NameText.h"

#include "ResultReporting.h"
#include "UniformLibrary.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>

namespace {

struct Difference {
    QString name;
    QJsonValue recorded, now;
};

QString CodeText(const QJsonValue &code)
{
    if (!code.isDouble())
        return QStringLiteral("no call (the entry point is missing)");
    return QStringLiteral("%1 (%2)")
        .arg(code.toInteger())
        .arg(ResultCodeTitle(std::int32_t(code.toInteger())));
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

std::vector<Difference> Compare(const RecordedCall &recorded, const CallResult &result,
                                const QJsonObject &outputs, const QSet<QString> &ignored)
{
    const QString entry = NameText(recorded.call.entry->name);
    const auto wanted = [&](const QString &name) {
        return !ignored.contains(name) && !ignored.contains(entry + u'.' + name);
    };
    const QJsonValue code = result.missingEntryPoint ? QJsonValue() : QJsonValue(result.code);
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

void Write(std::FILE *out, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), out);
}

} // namespace

std::optional<std::vector<RecordedCall>> ReadTrace(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    std::vector<RecordedCall> calls;
    for (int lineNumber = 1; !file.atEnd(); ++lineNumber) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        QString why;
        auto read = k4::ReadTraceLine(line, why);
        if (!read) {
            error = QStringLiteral("%1, line %2: %3").arg(path).arg(lineNumber).arg(why);
            return std::nullopt;
        }
        if (read->event == k4::TraceLine::Event::Result) {
            if (calls.empty() || calls.back().result ||
                calls.back().call.sequence != read->sequence ||
                calls.back().call.entry != read->entry) {
                error = QStringLiteral("%1, line %2: a result without its call")
                            .arg(path)
                            .arg(lineNumber);
                return std::nullopt;
            }
            calls.back().result = std::move(read);
            continue;
        }
        RecordedCall call;
        call.lineNumber = lineNumber;
        call.frame = std::make_unique<CallFrame>(*read->entry);
        if (!ApplyInputs(*call.frame, read->values, why) || !call.frame->prepare(why)) {
            error = QStringLiteral("%1, line %2: %3").arg(path).arg(lineNumber).arg(why);
            return std::nullopt;
        }
        call.call = std::move(*read);
        calls.push_back(std::move(call));
    }
    return calls;
}

bool Replay(CommunicationLibrary &library, std::vector<RecordedCall> &calls,
            const QStringList &ignore, bool json, std::FILE *out)
{
    const QSet<QString> ignored(ignore.begin(), ignore.end());
    int differing = 0;
    for (RecordedCall &recorded : calls) {
        CallFrame &frame = *recorded.frame;
        const CallResult result = Dispatch(library, frame.entry().entry, frame.arguments());
        const QJsonObject outputs =
            result.missingEntryPoint
                ? QJsonObject()
                : k4::CallOutputs(frame.entry(), frame.arguments(), frame.offered());
        const std::vector<Difference> differences = Compare(recorded, result, outputs, ignored);
        if (!differences.empty())
            ++differing;
        const QString entry = NameText(frame.entry().name);
        for (const Difference &difference : differences) {
            if (json) {
                const QJsonObject line{{"seq", qint64(recorded.call.sequence)},
                                       {"line", recorded.lineNumber},
                                       {"entry", entry},
                                       {"name", difference.name},
                                       {"recorded", difference.recorded},
                                       {"now", difference.now}};
                Write(out, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            } else {
                Write(out, QStringLiteral("seq %1 %2 (line %3): %4\n")
                               .arg(recorded.call.sequence)
                               .arg(entry)
                               .arg(recorded.lineNumber)
                               .arg(DifferenceText(difference))
                               .toUtf8());
            }
        }
    }
    const auto replayed = qsizetype(calls.size());
    if (json)
        Write(out, QJsonDocument(QJsonObject{{"replayed", replayed}, {"differing", differing}})
                           .toJson(QJsonDocument::Compact) +
                       '\n');
    else
        Write(out,
              (differing == 0
                   ? QStringLiteral("%1 calls replayed: all agree\n").arg(replayed)
                   : QStringLiteral("%1 calls replayed: %2 differ\n").arg(replayed).arg(differing))
                  .toUtf8());
    return differing == 0;
}

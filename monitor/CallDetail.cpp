/*
 * Builds the text that describes one recorded call: its heading, result, inputs and outputs, then
 * a comparison with a replay if there is one, and the raw trace lines. CallDetailText parses the
 * two lines and passes one MarkedText through the helpers, which only append to it. That matters
 * because the marks are positions in the text, and an insertion before them would shift them.
 * LookedUpText stands apart: it takes an error text out of a recorded GetErrorMessage_ex6 call.
 */
#include "CallDetail.h"

#include "ByteText.h"
#include "EntryPoints.h"
#include "NameText.h"
#include "ResultReporting.h"
#include "TraceLines.h"

#include <QJsonObject>

#include <algorithm>
#include <span>

namespace {

// Shows a value that is not a byte dump. An absent key arrives as undefined and reads "none", like
// null. Hex that could not be decoded ends at the last line and is shown as it was recorded.
QString ScalarOrText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    if (value.isObject()) {
        const QJsonObject text = value.toObject();
        // Both strings go in with one arg call, so a recorded text such as "50%2" is not itself
        // filled in.
        return QStringLiteral("\"%1\" (hex %2)")
            .arg(text.value(QStringLiteral("text")).toString(),
                 text.value(QStringLiteral("hex")).toString());
    }
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("none");
    return value.toString();
}

// The code in words, as every front end gives it, with the library's text or the success.
QString ResultText(const k4::TraceLine &call, const std::optional<k4::TraceLine> &result,
                   const QString &libraryText)
{
    // The order of these tests counts: each later one relies on the earlier, and the code is read
    // only once it is known to be there.
    if (!result)
        return QStringLiteral("no result (the call did not return)");
    if (!result->notCompleted.isEmpty())
        return QStringLiteral("not completed: %1").arg(result->notCompleted);
    // The temporary string lives until the whole return expression is done, so the pointer is
    // valid during the call.
    if (!result->code)
        return k4::MissingEntryPointText(std::string(call.entry->name).c_str());
    const QString code = k4::CallResultText(k4::CallResult(*result->code));
    // The entry decides what success is, as in the statistics, so no fixed code is compared here.
    if (call.entry->succeeded(*result->code))
        return code + QStringLiteral(" OK");
    return code + u' ' +
           (libraryText.isEmpty() ? QStringLiteral("failed (the library's text was not recorded)")
                                  : libraryText);
}

// Each parameter of the entry that the values hold, in the description's order.
void AppendValues(MarkedText &out, const k4::EntryInfo &entry, const QJsonObject &values,
                  bool outputs, qsizetype width)
{
    for (const k4::ParamInfo &param : entry.params) {
        const QString name = k4::NameText(param.name);
        if (!(outputs ? param.isOutput() : param.isInput()) || !values.contains(name))
            continue;
        const QJsonValue value = values.value(name);
        // Empty for a scalar, and also for a byte parameter whose string does not decode; both are
        // then shown on one line.
        const auto bytes =
            param.isBytes() && value.isString() ? k4::BytesFromHex(value.toString()) : std::nullopt;
        if (!bytes) {
            out.text +=
                QStringLiteral("  %1  %2\n").arg(name.leftJustified(width), ScalarOrText(value));
            continue;
        }
        out.text +=
            QStringLiteral("  %1  %2 bytes\n").arg(name.leftJustified(width)).arg(bytes->size());
        out.text += HexDumpText(*bytes, QStringLiteral("    "));
    }
}

// Every output as recorded and as replayed; where they differ, marked in words and in place.
void AppendReplayed(MarkedText &out, const k4::EntryInfo &entry, const QJsonObject &recorded,
                    const std::vector<ValueDifference> &differences, qsizetype width)
{
    out.text += QStringLiteral("\nreplay: recorded │ replayed (≠ and ^^ mark what differs)\n");
    // Writes one compared line. For "5" and "7" the mark covers 7 characters, the two values and
    // the five of the separator; the name before it and the sign after it stay outside.
    const auto pair = [&](const QString &name, const QString &before, const QString &after,
                          bool differs) {
        out.text += QStringLiteral("  %1  ").arg(name.leftJustified(width));
        const qsizetype start = out.text.size();
        out.text += before + QStringLiteral("  │  ") + after;
        if (differs) {
            out.marks.emplace_back(start, out.text.size() - start);
            out.text += QStringLiteral("  ≠");
        }
        out.text += u'\n';
    };
    // A number is a code, a string is the reason a call did not complete, and anything else means
    // there was no call.
    const auto codeText = [](const QJsonValue &code) {
        return code.isDouble() ? k4::CallResultText(k4::CallResult(std::int32_t(code.toInteger())))
               : code.isString() ? QStringLiteral("not completed: %1").arg(code.toString())
                                 : QStringLiteral("no call");
    };
    // These two names are looked for first, since the loop over the entry's parameters would not
    // show them.
    for (const ValueDifference &difference : differences) {
        if (difference.name == QStringLiteral("code") ||
            difference.name == QStringLiteral("result"))
            pair(difference.name, codeText(difference.recorded), codeText(difference.replayed),
                 true);
    }
    for (const k4::ParamInfo &param : entry.params) {
        const QString name = k4::NameText(param.name);
        if (!param.isOutput())
            continue;
        const QJsonValue before = recorded.value(name);
        // Only differences are handed in, so an output that is not among them was replayed as
        // recorded.
        QJsonValue after = before;
        bool differs = false;
        for (const ValueDifference &difference : differences) {
            if (difference.name == name) {
                after = difference.replayed;
                differs = true;
            }
        }
        // An output missing from the record is still shown when the replay differs on it.
        if (!differs && !recorded.contains(name))
            continue;
        const auto oldBytes = param.isBytes() ? k4::BytesFromHex(before.toString()) : std::nullopt;
        const auto newBytes = param.isBytes() ? k4::BytesFromHex(after.toString()) : std::nullopt;
        // Unless both sides decode there is nothing to compare byte by byte, so both are shown as
        // plain values.
        if (!oldBytes || !newBytes) {
            pair(name, ScalarOrText(before), ScalarOrText(after), differs);
            continue;
        }
        out.text += QStringLiteral("  %1  %2 bytes │ %3 bytes%4\n")
                        .arg(name.leftJustified(width))
                        .arg(oldBytes->size())
                        .arg(newBytes->size())
                        .arg(differs ? QStringLiteral("  ≠") : QString());
        AppendComparedDump(out, *oldBytes, *newBytes, QStringLiteral("    "));
    }
}

} // namespace

MarkedText CallDetailText(const CallLines &lines)
{
    MarkedText out;
    QString error;
    const auto call = k4::ReadTraceLine(lines.call, lines.lineNumber, error);
    if (!call) {
        out.text = QStringLiteral("line %1: %2\n").arg(lines.lineNumber).arg(error);
    } else {
        std::optional<k4::TraceLine> result;
        if (!lines.result.isEmpty()) {
            result = k4::ReadTraceLine(lines.result, lines.lineNumber + 1, error);
            if (!result)
                out.text += QStringLiteral("line %1: %2\n").arg(lines.lineNumber + 1).arg(error);
        }
        // Taken over all parameters, inputs and outputs alike, so the columns line up across every
        // section.
        qsizetype width = 0;
        for (const k4::ParamInfo &param : call->entry->params)
            width = std::max(width, qsizetype(param.name.size()));
        out.text += QStringLiteral("seq %1  %2  %3  (line %4 of the trace)\n")
                        .arg(call->sequence)
                        .arg(k4::NameText(call->entry->name), call->time)
                        .arg(lines.lineNumber);
        out.text +=
            QStringLiteral("result: %1\n").arg(ResultText(*call, result, lines.libraryText));
        if (result && result->durationMicros)
            out.text += QStringLiteral("duration: %1 µs\n").arg(*result->durationMicros);
        out.text += QStringLiteral("\ninputs\n");
        AppendValues(out, *call->entry, call->values, false, width);
        // A result without a code gets no outputs heading at all.
        if (result && result->code) {
            out.text += QStringLiteral("outputs\n");
            AppendValues(out, *call->entry, result->values, true, width);
        }
        // Without a result an empty object is passed, so the outputs that differ still appear
        // beside nothing recorded.
        if (!lines.replayed.empty())
            AppendReplayed(out, *call->entry, result ? result->values : QJsonObject(),
                           lines.replayed, width);
    }
    // The lines as the trace holds them, after everything else.
    out.text += QStringLiteral("\ntrace\n") + QString::fromUtf8(lines.call) + u'\n';
    if (!lines.result.isEmpty())
        out.text += QString::fromUtf8(lines.result) + u'\n';
    return out;
}

// Gives the text only if the pair is a lookup of this very code that itself returned 0; otherwise
// nothing, and the caller has to do without it.
std::optional<QString> LookedUpText(const QByteArray &call, const QByteArray &result,
                                    std::int32_t code)
{
    using P = k4::Params<k4::Entry::GetErrorMessage_ex6>;
    QString error;
    // The line numbers 1 and 2 serve only the error message, which is dropped here.
    const auto lookup = k4::ReadTraceLine(call, 1, error);
    const auto looked = k4::ReadTraceLine(result, 2, error);
    // Both lines must have been read before their fields are touched, so the first two tests stay
    // in front. A missing code is not equal to 0 and is refused too.
    if (!lookup || !looked || lookup->entry->entry != k4::Entry::GetErrorMessage_ex6 ||
        lookup->values.value(k4::NameText(P::code.info().name)).toInteger() != code ||
        looked->code != 0)
        return std::nullopt;
    const auto bytes =
        k4::BytesFromHex(looked->values.value(k4::NameText(P::buffer.info().name)).toString());
    if (!bytes)
        return std::nullopt;
    // The span only points into `bytes`, which must outlive it. The limit below is a last index:
    // 256 bytes give min(200, 255) = 200, and 50 bytes give 49.
    const auto span = std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t *>(bytes->constData()), std::size_t(bytes->size()));
    // As a failure report shows it: its first 201 characters.
    return k4::TextBeforeFirstZero(
        k4::BufferToText(span, std::min<std::int32_t>(200, std::int32_t(span.size()) - 1)));
}

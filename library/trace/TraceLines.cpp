/*
 * Writes the lines of a trace and reads them back under strict checks. CallLine, ResultLine,
 * RunLine and RestartLine put JSON text together by hand, in a fixed order of fields, and
 * ReadTraceLine parses one line, refuses what is ambiguous or inexact, and passes it to the reader
 * of its event. The two sides mirror each other: a field added to a writer needs its check in the
 * matching reader, and kCauseNames serves both. LineReader cuts a device into lines of bounded
 * length, and IsCutShort and CutShortText deal with a last line that was never finished.
 */
#include "TraceLines.h"
#include "NumberText.h"

#include "ByteText.h"
#include "LibraryExports.h"
#include "NameText.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace k4 {

namespace {

// The count must not be negative: the cast would turn it into a huge size.
std::span<const std::uint8_t> BytesAt(const void *address, std::int64_t count)
{
    return {static_cast<const std::uint8_t *>(address), std::size_t(count)};
}

// A null pointer becomes null and an empty buffer becomes "", so a reader can tell a buffer that
// was not offered from one of no bytes.
QJsonValue BytesValue(const void *address, std::int64_t count)
{
    if (!address)
        return QJsonValue::Null;
    return HexText(BytesAt(address, count));
}

// A null text becomes an empty object, without "hex" or "text". For the rest, CheckValues makes
// the same BufferToText call on the bytes of "hex" and compares the result with "text", so a
// change to this call must be made there too or the lines written here are refused.
QJsonObject TextValue(const char *text)
{
    if (!text)
        return {};
    const auto bytes = BytesAt(text, std::int64_t(std::strlen(text)));
    return {{QStringLiteral("hex"), HexText(bytes)},
            {QStringLiteral("text"), BufferToText(bytes, std::int32_t(bytes.size()) - 1)}};
}

// "2026-12-22T10:00:00.123456Z"
QByteArray TraceTime(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const auto micros = time_point_cast<microseconds>(now);
    // Rounding down, not towards zero, keeps the time of day from being negative for a clock set
    // before 1970.
    const auto day = floor<days>(micros);
    const year_month_day date{day};
    const hh_mm_ss time{micros - day};
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ",
                                     int(date.year()), unsigned(date.month()), unsigned(date.day()),
                                     int(time.hours().count()), int(time.minutes().count()),
                                     int(time.seconds().count()), int(time.subseconds().count()));
    return QByteArray(text, length);
}

// The compact form has no line breaks, which a format of one object per line depends on.
QByteArray Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A text as a JSON string, escaped by Qt's JSON.
QByteArray JsonString(const QString &text)
{
    // A QJsonDocument holds an array or an object but no bare string, so the text is wrapped in an
    // array and the brackets are cut off: ["a"] is 5 bytes, and the 3 from index 1 are "a" with
    // its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The fixed fields go first, in this order, so that a reader's eye finds them; the entry's own
// names and the time need no escaping.
QByteArray LineStart(std::int64_t sequence, const char *event, std::int64_t scriptLine)
{
    // TraceIndex recognises calls and results by exactly these bytes, without parsing. A space, or
    // a field put before "event", would make it pass over every such line. The object is left open
    // for the caller to add fields and close.
    QByteArray start = QByteArrayLiteral("{\"seq\":") + QByteArray::number(sequence) +
                       QByteArrayLiteral(",\"event\":\"") + event + '"';
    // Zero means that the call came from no script line; the field is then left out, since the
    // reader takes only 1 or more.
    if (scriptLine > 0)
        start += QByteArrayLiteral(",\"scriptLine\":") + QByteArray::number(scriptLine);
    return start;
}

QByteArray EntryField(const EntryInfo &entry)
{
    return QByteArrayLiteral(",\"entry\":\"") +
           QByteArray(entry.name.data(), qsizetype(entry.name.size())) + '"';
}

// The inputs (or outputs) of a call as the text of a JSON object, keys in the order that Qt's
// JSON gives them (sorted), so that the bytes are what QJsonDocument makes of CallOutputs. Written
// here rather than through QJsonObject because a line is made at every call: numbers and hex
// digits need no escaping, and a text goes through Qt's JSON still.
QByteArray ValuesText(const EntryInfo &entry, Arguments arguments, const OfferedSizes &offered,
                      bool outputs)
{
    // Holds indexes into entry.params, not the parameters themselves, and has room for
    // kMostParameters of them; no entry may have more inputs or outputs than that.
    std::array<std::size_t, kMostParameters> order{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (outputs ? param.isOutput() : param.isInput())
            order[count++] = i;
    }
    // At most a few names: sorted in place (std::sort here trips GCC's bounds warning).
    for (std::size_t k = 1; k < count; ++k) {
        // Each index moves left past those with a greater name: names c, a, b at indexes 0, 1, 2
        // end as the order 1, 2, 0.
        for (std::size_t j = k;
             j > 0 && entry.params[order[j]].name < entry.params[order[j - 1]].name; --j)
            std::swap(order[j], order[j - 1]);
    }
    QByteArray text;
    text += '{';
    for (std::size_t k = 0; k < count; ++k) {
        // The arguments and their sizes lie in the entry's own order, so they are looked up by the
        // parameter's index and not by its sorted place.
        const std::size_t i = order[k];
        const ParamInfo &param = entry.params[i];
        if (k > 0)
            text += ',';
        text += '"';
        text.append(param.name.data(), qsizetype(param.name.size()));
        text += QByteArrayLiteral("\":");
        if (param.isScalar())
            text += QByteArray::number(ReadScalar(param, arguments[i]));
        else if (param.kind == ParamKind::Text)
            text += Compact(TextValue(static_cast<const char *>(arguments[i])));
        else if (!arguments[i])
            text += QByteArrayLiteral("null");
        else
            text += '"' +
                    QByteArray::fromRawData(static_cast<const char *>(arguments[i]),
                                            qsizetype(offered[i]))
                        .toHex() +
                    '"';
    }
    text += '}';
    return text;
}

// The names of the causes in a result line, in the order of CallCause::Kind.
constexpr std::array<const char *, 12> kCauseNames = {
    "crashed",    "exited",           "pipeClosed",    "timedOut",       "stopped",    "overran",
    "wroteInput", "wroteAfterReturn", "protocolFault", "hostNotStarted", "otherBuild", "busy"};

QByteArray NumberField(const char *key, std::int64_t number)
{
    return QByteArrayLiteral(",\"") + key + QByteArrayLiteral("\":") + QByteArray::number(number);
}

// The cause's fields, after its "notCompleted": what a replay and the monitor filter on. Its
// detail is words already in "notCompleted".
QByteArray CauseFields(const CallCause &cause)
{
    using Kind = CallCause::Kind;
    // The kind's number picks the name, so kCauseNames must keep the order of the enum. A call
    // stopped after 5000 ms gives ,"cause":"timedOut","limitMs":5000.
    QByteArray fields =
        QByteArrayLiteral(",\"cause\":\"") + kCauseNames[std::size_t(cause.kind)] + '"';
    switch (cause.kind) {
    case Kind::Crashed:
        // One of the two is written and never both, because ReadCause refuses a line that has an
        // exception and a signal.
        if (cause.exception != 0)
            return fields + NumberField("exception", cause.exception);
        return fields + NumberField("signal", cause.signal);
    case Kind::Exited:
        return fields + NumberField("status", cause.status);
    case Kind::TimedOut:
        return fields + NumberField("limitMs", cause.limitMs);
    case Kind::Overran:
        return fields + QByteArrayLiteral(",\"parameter\":") +
               JsonString(QString::fromStdString(cause.parameter)) +
               QByteArrayLiteral(",\"side\":") +
               (cause.before ? QByteArrayLiteral("\"before\"") : QByteArrayLiteral("\"beyond\"")) +
               NumberField("bytes", cause.bytes) + NumberField("offered", cause.offered) +
               QByteArrayLiteral(",\"trapped\":") +
               (cause.trapped ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    case Kind::WroteInput:
        return fields + QByteArrayLiteral(",\"parameter\":") +
               JsonString(QString::fromStdString(cause.parameter));
    case Kind::WroteAfterReturn:
        fields += NumberField("status", cause.status);
        // The call is optional here and in ReadCause, so a cause that knows only the status is
        // still a whole one.
        if (!cause.call.empty())
            fields +=
                QByteArrayLiteral(",\"call\":") + JsonString(QString::fromStdString(cause.call));
        return fields;
    // The kinds without fields are named one by one, so that a compiler that warns of unhandled
    // enum values points here when a kind is added.
    case Kind::PipeClosed:
    case Kind::Stopped:
    case Kind::ProtocolFault:
    case Kind::HostNotStarted:
    case Kind::OtherBuild:
    case Kind::Busy:
        break;
    }
    return fields;
}

} // namespace

// Gives the values that ValuesText writes for outputs, as an object instead of text; the two have
// to agree on how each kind of parameter is shown.
QJsonObject CallOutputs(const EntryInfo &entry, Arguments arguments, const OfferedSizes &offered)
{
    QJsonObject outputs;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (!param.isOutput())
            continue;
        const QString name = NameText(param.name);
        // The cast to qint64 makes Qt hold the scalar as an integer and not as a double.
        if (param.isScalar())
            outputs.insert(name, qint64(ReadScalar(param, arguments[i])));
        else
            outputs.insert(name, BytesValue(arguments[i], offered[i]));
    }
    return outputs;
}

QString ProgramVersion()
{
    return QStringLiteral(K4_VERSION);
}

// The time and the arguments are taken at the moment the line is made. Made after the call, it
// would show buffers as the library left them and a time that is too late.
QByteArray CallLine(std::int64_t sequence, const EntryInfo &entry, Arguments arguments,
                    const OfferedSizes &offered, std::int64_t scriptLine)
{
    return LineStart(sequence, "call", scriptLine) + QByteArrayLiteral(",\"time\":\"") +
           TraceTime(std::chrono::system_clock::now()) + '"' + EntryField(entry) +
           QByteArrayLiteral(",\"inputs\":") + ValuesText(entry, arguments, offered, false) + "}\n";
}

// The arguments are read only for a call that returned; in the other states the buffers hold no
// answer and are left alone. The duration is written in every state.
QByteArray ResultLine(std::int64_t sequence, const EntryInfo &entry, const CallResult &result,
                      Arguments arguments, const OfferedSizes &offered, std::int64_t durationMicros,
                      std::int64_t scriptLine)
{
    QByteArray line = LineStart(sequence, "result", scriptLine) + EntryField(entry);
    switch (result.state()) {
    case CallResult::State::NotCompleted: {
        // No code and no outputs: the call gave none. The reason goes through Qt's JSON, as an
        // object's one member.
        const QByteArray reason = Compact(
            QJsonObject{{QStringLiteral("notCompleted"), QString::fromStdString(result.reason())}});
        line += ',' + reason.mid(1, reason.size() - 2);
        if (result.cause())
            line += CauseFields(*result.cause());
        break;
    }
    // A missing entry point has neither code nor outputs, and ReadResult stops at "missing" before
    // it looks for them.
    case CallResult::State::Missing:
        line += QByteArrayLiteral(",\"missing\":true");
        break;
    case CallResult::State::Returned:
        line += QByteArrayLiteral(",\"code\":") + QByteArray::number(result.code()) +
                QByteArrayLiteral(",\"outputs\":") + ValuesText(entry, arguments, offered, true);
        break;
    }
    return line + QByteArrayLiteral(",\"durationMicros\":") + QByteArray::number(durationMicros) +
           "}\n";
}

// Has no sequence number and begins with {"event":"run", the start by which TraceIndex knows it.
// The session and its two process ids are written together or not at all, as ReadSession demands.
// The two texts for "place" are the only ones that ReadRun takes.
QByteArray RunLine(const TraceRun &run)
{
    return QByteArrayLiteral("{\"event\":\"run\",\"time\":\"") + TraceTime(run.time) +
           QByteArrayLiteral("\",\"tool\":") + JsonString(run.tool) +
           QByteArrayLiteral(",\"version\":") + JsonString(run.version) +
           QByteArrayLiteral(",\"library\":") + JsonString(run.library) +
           QByteArrayLiteral(",\"place\":\"") + (run.inProcess ? "in process" : "host") +
           QByteArrayLiteral("\",\"pid\":") + QByteArray::number(run.processId) +
           (run.session.isEmpty()
                ? QByteArray()
                : QByteArrayLiteral(",\"session\":") + JsonString(run.session) +
                      QByteArrayLiteral(",\"sessionPid\":") +
                      QByteArray::number(run.sessionProcessId) +
                      QByteArrayLiteral(",\"hostPid\":") + QByteArray::number(run.hostProcessId)) +
           (run.exportNames ? QByteArrayLiteral(",\"exportNames\":") +
                                  Compact(ExportNamesObject(*run.exportNames))
                            : QByteArray()) +
           "}\n";
}

// Like a run line it begins with its event and has no number, and TraceIndex looks for that start;
// "event" must stay the first field.
QByteArray RestartLine(const QString &reason, std::chrono::system_clock::time_point time)
{
    return QByteArrayLiteral("{\"event\":\"restart\",\"time\":\"") + TraceTime(time) +
           QByteArrayLiteral("\",\"reason\":") + JsonString(reason) + "}\n";
}

QString HexText(std::span<const std::uint8_t> bytes)
{
    // The raw data is only borrowed while toHex() makes its own copy in lowercase, two digits a
    // byte: 0x0a 0xff gives 0aff.
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()),
                                                       qsizetype(bytes.size()))
                                   .toHex());
}

// An empty text is valid and gives an empty array, which is not the same as nothing; callers must
// test the optional and not the bytes.
std::optional<QByteArray> BytesFromHex(QStringView text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are no hex digits, so a damaged text would quietly
    // give fewer or other bytes. Checking first turns that into a refusal.
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

QString RangeText(const ParamInfo &param)
{
    // A signed width of 4 gives -2147483648 to 2147483647, an unsigned width of 2 gives 0 to
    // 65535. The shifts are made in 64 bits, so the width has to stay below 8 bytes.
    const int bits = param.width * 8;
    const std::int64_t low = param.isSigned ? -(std::int64_t(1) << (bits - 1)) : 0;
    const std::int64_t high = (std::int64_t(1) << (param.isSigned ? bits - 1 : bits)) - 1;
    return QStringLiteral("%1 to %2").arg(low).arg(high);
}

// Keeps a refusal readable when the trace holds a huge value: up to 80 characters are shown whole,
// while a word of 81 is shown as its first 72 with its full length.
QString QuotedWord(QStringView word)
{
    constexpr qsizetype kMostQuoted = 80;
    if (word.size() <= kMostQuoted)
        return u'"' + word.toString() + u'"';
    qsizetype shown = kMostQuoted - 8;
    // A cut between the halves of a surrogate pair would leave half a character, so the whole pair
    // is left out.
    if (word[shown - 1].isHighSurrogate())
        --shown;
    return QStringLiteral("\"%1…\" (%2 characters)").arg(word.left(shown)).arg(word.size());
}

namespace {

// What a scalar of the trace may hold: an integer of the parameter's width and sign.
bool IsScalarValue(const ParamInfo &param, const QJsonValue &value)
{
    // toInteger gives this default for a fraction or a non-number. It lies below the range of a
    // scalar of up to 4 bytes, so FitsScalar turns it down without a test of its own.
    constexpr qint64 kNotAnInteger = -1 - (qint64(1) << 40);
    return value.isDouble() && FitsScalar(param, value.toInteger(kNotAnInteger));
}

// The empty string passes, as a buffer of no bytes.
bool IsHexValue(const QJsonValue &value)
{
    return value.isString() && BytesFromHex(value.toString());
}

// The key of `values` that names no parameter of the wanted direction, if any.
std::optional<QString> UnknownName(const EntryInfo &entry, const QJsonObject &values, bool outputs)
{
    // A parameter that exists but goes the other way counts as unknown too, so an output listed
    // among the inputs is refused.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int index = entry.indexOf(it.key().toStdString());
        if (index < 0 || !(outputs ? entry.params[std::size_t(index)].isOutput()
                                   : entry.params[std::size_t(index)].isInput()))
            return it.key();
    }
    return std::nullopt;
}

// Every input (or output) of the entry, each of its kind and width, and nothing else.
bool CheckValues(const EntryInfo &entry, const QJsonObject &values, bool outputs,
                 QStringList &lacking, QString &error)
{
    // Unknown names are refused first, then each parameter of the wanted direction is checked in
    // the entry's order, and the first fault ends the check. Names may already have been added to
    // `lacking` when it returns false.
    const QString entryName = NameText(entry.name);
    const QString kind = outputs ? QStringLiteral("output") : QStringLiteral("input");
    if (const auto unknown = UnknownName(entry, values, outputs)) {
        error = QStringLiteral("%1 has no %2 %3").arg(entryName, kind, QuotedWord(*unknown));
        return false;
    }
    for (const ParamInfo &param : entry.params) {
        if (!(outputs ? param.isOutput() : param.isInput()))
            continue;
        const QString name = NameText(param.name);
        const QJsonValue value = values.value(name);
        // Written before the parameter was added: the reader takes its default.
        if (value.isUndefined()) {
            // An absent value is noted and not refused; the caller has to look at `lacking` before
            // it takes the values as complete.
            lacking.append(name);
            continue;
        }
        if (param.isScalar() && !IsScalarValue(param, value)) {
            error = QStringLiteral("%1: not a number from %2").arg(name, RangeText(param));
            return false;
        }
        if (param.kind == ParamKind::Text) {
            const QJsonValue hex = value.toObject().value(QStringLiteral("hex"));
            if (!value.isObject() || !IsHexValue(hex)) {
                error = QStringLiteral("%1: a text without its \"hex\" (the bytes as hex digits)")
                            .arg(name);
                return false;
            }
            // IsHexValue just held for the same string, so the optional has a value here.
            const QByteArray bytes = *BytesFromHex(hex.toString());
            // TextValue measures a text with strlen, so a zero byte cannot come from there; a C
            // string made of these bytes would end early and the call would get less than the line
            // says.
            if (bytes.contains('\0')) {
                error = QStringLiteral("%1: a text with a zero byte in its \"hex\"").arg(name);
                return false;
            }
            // The text is for a reader; the bytes are what is called. Two that disagree would
            // show the reader one call and make another.
            const QJsonValue text = value.toObject().value(QStringLiteral("text"));
            // Only views `bytes`, which therefore must live through the comparison and the message
            // below.
            const auto span = std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                        std::size_t(bytes.size()));
            // A line may leave "text" out, but one that is there has to match. One that is no
            // string is compared through a default that begins with a control character, so that
            // it is refused as a mismatch.
            if (!text.isUndefined() && text.toString(QStringLiteral("\x01not text")) !=
                                           BufferToText(span, std::int32_t(bytes.size()) - 1)) {
                error = QStringLiteral("%1: its \"text\" %2 is not what its \"hex\" says (%3)")
                            .arg(name,
                                 text.isString() ? QuotedWord(text.toString())
                                                 : QStringLiteral("(no text)"),
                                 QuotedWord(BufferToText(span, std::int32_t(bytes.size()) - 1)));
                return false;
            }
        }
        // A buffer the library was not offered (a null pointer) has no bytes.
        if (param.isBytes() && !IsHexValue(value) && !(outputs && value.isNull())) {
            error = QStringLiteral("%1: no bytes as hex digits").arg(name);
            return false;
        }
    }
    return true;
}

// The largest whole number that every reader of JSON holds exactly (a double's 53 bits; 2^53
// itself is where 2^53 + 1 is rounded to).
constexpr qint64 kMostExact = (qint64(1) << 53) - 1;

// A whole number of at least `least`, as a count, an id or a duration is written; nothing for a
// fraction, a number beyond 2^53 - 1, one below `least`, or anything that is no number.
std::optional<qint64> WholeNumber(const QJsonValue &value, qint64 least)
{
    // The default lies just under the least, so a fraction or a non-number fails the same test as
    // a number that is too small: with a least of 0, the value 1.5 gives -1 and is refused.
    const qint64 number = value.toInteger(least - 1);
    if (!value.isDouble() || number < least || number > kMostExact)
        return std::nullopt;
    return number;
}

// A number as the line wrote it, for a refusal: exactly when Qt holds it as an integer.
QString NumberWritten(const QJsonValue &value)
{
    if (value.toVariant().userType() == QMetaType::LongLong)
        return QString::number(value.toInteger());
    // Seventeen significant digits are enough to tell any two doubles apart.
    return QString::number(value.toDouble(), 'g', 17);
}

// The number fields of a line that are beyond 2^53 - 1: another reader would round them, and Qt
// rounds those written with a fraction or an exponent.
std::optional<QString> InexactNumber(const QJsonObject &object)
{
    // Looks at these keys at the top level only; an absent key is no number and is passed by.
    // Other numbers of a line get the same upper limit from WholeNumber where they are read.
    for (const char *key : {"seq", "scriptLine", "pid", "durationMicros", "code"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isDouble() && std::abs(value.toDouble()) > double(kMostExact))
            return QStringLiteral("\"%1\" is %2, beyond %3 (2^53 - 1), the largest number that "
                                  "JSON holds exactly")
                .arg(QLatin1String(key), NumberWritten(value))
                .arg(kMostExact);
    }
    return std::nullopt;
}

// The first key given twice in one object of a line that Qt's JSON took (it keeps the last, so
// that a line could show one value and be read as another). The line is valid JSON here.
std::optional<QString> DuplicateKey(QByteArrayView line)
{
    // One level for each object or array still open. Every object has its own list of keys, so
    // "hex" in two different texts is no duplicate.
    struct Level {
        bool object = false;
        std::vector<QByteArrayView> keys;
    };
    std::vector<Level> levels;
    // True after an opening brace or a comma within an object, the places where the next string is
    // a key. It keeps values from being taken for keys.
    bool expectKey = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            const qsizetype start = at;
            // Goes to the closing quote and steps over the character after each backslash, so an
            // escaped quote does not end the string. Braces and commas within strings are never
            // seen by the branches below.
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\')
                    ++at;
            }
            if (!expectKey || levels.empty())
                continue;
            expectKey = false;
            const QByteArrayView raw = line.sliced(start, at - start + 1);
            // A key with an escape is compared by the text it stands for.
            const auto text = [](QByteArrayView key) {
                return key.contains('\\') ? QJsonDocument::fromJson("[" + key.toByteArray() + "]")
                                                .array()
                                                .at(0)
                                                .toString()
                                          : QString::fromUtf8(key.sliced(1, key.size() - 2));
            };
            for (const QByteArrayView other : levels.back().keys) {
                if (other == raw ||
                    ((other.contains('\\') || raw.contains('\\')) && text(other) == text(raw)))
                    return text(raw);
            }
            levels.back().keys.push_back(raw);
        } else if (c == '{' || c == '[') {
            levels.push_back({c == '{', {}});
            expectKey = c == '{';
        } else if (c == '}' || c == ']') {
            if (!levels.empty())
                levels.pop_back();
        } else if (c == ',') {
            // A comma in an array is followed by a value, so a string there is not a key.
            expectKey = !levels.empty() && levels.back().object;
        }
    }
    return std::nullopt;
}

// A field that is absent and one that is no string get the same refusal. An empty string is
// accepted, so a caller that needs words has to test for them.
std::optional<QString> TextField(const QJsonObject &object, const char *key, QString &error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) {
        error = QStringLiteral("no \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    }
    return value.toString();
}

// A session's run names it and its processes; a run without "session" has neither.
bool ReadSession(const QJsonObject &object, TraceRun &run, QString &error)
{
    const QJsonValue session = object.value(QStringLiteral("session"));
    if (session.isUndefined())
        return true;
    if (!session.isString() || session.toString().isEmpty()) {
        error = QStringLiteral("\"session\" is not a session's name");
        return false;
    }
    run.session = session.toString();
    // Each key is paired with the member it fills, so both ids pass through the same check; 0 is
    // allowed.
    for (const auto &[key, number] : {std::pair{"sessionPid", &run.sessionProcessId},
                                      std::pair{"hostPid", &run.hostProcessId}}) {
        const std::optional<qint64> value = WholeNumber(object.value(QLatin1String(key)), 0);
        if (!value) {
            error = QStringLiteral("a session's run line without its process id \"%1\" (a whole "
                                   "number, 0 or more)")
                        .arg(QLatin1String(key));
            return false;
        }
        *number = *value;
    }
    return true;
}

bool ReadRun(const QJsonObject &object, TraceLine &read, QString &error)
{
    // All four are read before any is tested, and each failure overwrites the error. A line that
    // lacks both "tool" and "place" is therefore refused for "place".
    const auto tool = TextField(object, "tool", error);
    const auto version = TextField(object, "version", error);
    const auto library = TextField(object, "library", error);
    const auto place = TextField(object, "place", error);
    if (!tool || !version || !library || !place)
        return false;
    if (*place != QStringLiteral("host") && *place != QStringLiteral("in process")) {
        error = QStringLiteral("\"place\" is %1, neither \"host\" nor \"in process\"")
                    .arg(QuotedWord(*place));
        return false;
    }
    const QJsonValue pid = object.value(QStringLiteral("pid"));
    // An absent or non-numeric id is told apart from a bad number, because NumberWritten below can
    // only show a number.
    if (!pid.isDouble()) {
        error = QStringLiteral("no process id \"pid\"");
        return false;
    }
    const std::optional<qint64> processId = WholeNumber(pid, 0);
    if (!processId) {
        error = QStringLiteral("\"pid\" is %1, not a process id (a whole number, 0 or more)")
                    .arg(NumberWritten(pid));
        return false;
    }
    read.run.tool = *tool;
    read.run.version = *version;
    read.run.library = *library;
    read.run.inProcess = *place == QStringLiteral("in process");
    read.run.processId = *processId;
    if (!ReadSession(object, read.run, error))
        return false;
    const QJsonValue names = object.value(QStringLiteral("exportNames"));
    // Older run lines have none.
    if (names.isUndefined())
        return true;
    if (!names.isObject()) {
        error = QStringLiteral("\"exportNames\" is not an object of entry points");
        return false;
    }
    FoundExports found;
    // Kept in a variable because toObject() returns a new object each time, and begin() and end()
    // have to come from the same one.
    const QJsonObject namesObject = names.toObject();
    for (auto it = namesObject.begin(); it != namesObject.end(); ++it) {
        const EntryInfo *entry = FindEntry(it.key().toStdString());
        if (!entry) {
            error = QStringLiteral("\"exportNames\": no entry point %1").arg(QuotedWord(it.key()));
            return false;
        }
        if (!it.value().isString() && !it.value().isNull()) {
            error = QStringLiteral("\"exportNames\": %1 is neither a name nor null")
                        .arg(NameText(entry->name));
            return false;
        }
        // Indexed by the entry's own number, so the order of the keys in the line does not matter.
        // A null is stored as an empty string.
        found[std::size_t(entry->entry)] = it.value().toString().toStdString();
    }
    read.run.exportNames = std::move(found);
    return true;
}

// A whole number field of a cause, from `least` to `most`; `what` names what it is.
std::optional<qint64> CauseNumber(const QJsonObject &object, const char *key, qint64 least,
                                  qint64 most, const QString &cause, const char *what,
                                  QString &error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // WholeNumber checks the lower end and exactness, and the test after it the upper end. A
    // "limitMs" of 0 is refused as: "limitMs" is 0, not a time limit in ms (1 to
    // 9007199254740991).
    const std::optional<qint64> number = WholeNumber(value, least);
    if (number && *number <= most)
        return number;
    error = value.isUndefined()
                ? QStringLiteral("a %1 cause without its \"%2\"").arg(cause, QLatin1String(key))
                : QStringLiteral("\"%1\" is %2, not %3 (%4 to %5)")
                      .arg(QLatin1String(key),
                           value.isDouble() ? NumberWritten(value) : QStringLiteral("no number"),
                           QLatin1String(what))
                      .arg(least)
                      .arg(most);
    return std::nullopt;
}

// The parameter of a cause: one of the entry's.
std::optional<std::string> CauseParameter(const QJsonObject &object, const EntryInfo &entry,
                                          const QString &cause, QString &error)
{
    const QJsonValue value = object.value(QStringLiteral("parameter"));
    const QString name = value.toString();
    // The name returned is the entry's own. The direction of the parameter is not checked, and a
    // value that is no string matches none.
    for (const ParamInfo &param : entry.params) {
        if (value.isString() && NameText(param.name) == name)
            return std::string(param.name);
    }
    error = value.isString() ? QStringLiteral("\"parameter\": %1 has no parameter %2")
                                   .arg(NameText(entry.name), QuotedWord(name))
                             : QStringLiteral("a %1 cause without its \"parameter\"").arg(cause);
    return std::nullopt;
}

// The cause that a result line gives with its "notCompleted"; none in a line written before
// causes were recorded.
bool ReadCause(const QJsonObject &object, const EntryInfo &entry, std::optional<CallCause> &read,
               QString &error)
{
    using Kind = CallCause::Kind;
    // `read` is set only at the very end, so a refused cause leaves it as it was. True with `read`
    // still empty means that the line gives no cause.
    const QJsonValue value = object.value(QStringLiteral("cause"));
    if (value.isUndefined())
        return true;
    const QString name = value.toString();
    // toString() gives an empty text for a value that is no string, so the type is tested as well
    // as the name.
    const auto known = std::find_if(kCauseNames.begin(), kCauseNames.end(), [&](const char *cause) {
        return value.isString() && name == QLatin1String(cause);
    });
    if (known == kCauseNames.end()) {
        QStringList names;
        for (const char *cause : kCauseNames)
            names << QLatin1String(cause);
        error = QStringLiteral("\"cause\" is %1, not one of %2")
                    .arg(value.isString() ? QuotedWord(name) : QStringLiteral("no text"),
                         names.join(QStringLiteral(", ")));
        return false;
    }
    CallCause cause;
    // The place in kCauseNames is the enum's number: "timedOut" is at index 3 and becomes the kind
    // with value 3. Reordering either list alone would read one cause as another.
    cause.kind = Kind(known - kCauseNames.begin());
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    switch (cause.kind) {
    case Kind::Crashed: {
        // The presence of the key decides, not its value, so "exception":0 is refused as out of
        // range and not read as a missing signal.
        const bool exception = object.contains(QStringLiteral("exception"));
        if (exception && object.contains(QStringLiteral("signal"))) {
            error = QStringLiteral("a \"crashed\" cause with both a \"signal\" and an "
                                   "\"exception\"");
            return false;
        }
        // An exception code fills 32 unsigned bits while a signal is an int, hence the two upper
        // limits; they also keep the casts below from losing anything.
        const auto number = exception ? CauseNumber(object, "exception", 1, UINT32_MAX, quoted,
                                                    "an exception code", error)
                                      : CauseNumber(object, "signal", 1, INT32_MAX, quoted,
                                                    "a signal number", error);
        if (!number)
            return false;
        if (exception)
            cause.exception = std::uint32_t(*number);
        else
            cause.signal = int(*number);
        break;
    }
    case Kind::Exited:
    case Kind::WroteAfterReturn: {
        // The whole range of an int is allowed, because an exit status may be negative.
        const auto status =
            CauseNumber(object, "status", INT32_MIN, INT32_MAX, quoted, "an exit status", error);
        if (!status)
            return false;
        cause.status = int(*status);
        if (cause.kind == Kind::WroteAfterReturn) {
            // "call" is optional, but one that is given must name a known entry point; the name
            // kept is the one from the entry table.
            if (const QJsonValue call = object.value(QStringLiteral("call")); !call.isUndefined()) {
                const EntryInfo *before = FindEntry(call.toString().toStdString());
                if (!before) {
                    error = QStringLiteral("\"call\" is %1, no entry point")
                                .arg(call.isString() ? QuotedWord(call.toString())
                                                     : QStringLiteral("no text"));
                    return false;
                }
                cause.call = std::string(before->name);
            }
        }
        break;
    }
    case Kind::TimedOut: {
        const auto limit =
            CauseNumber(object, "limitMs", 1, kMostExact, quoted, "a time limit in ms", error);
        if (!limit)
            return false;
        cause.limitMs = *limit;
        break;
    }
    case Kind::Overran:
    case Kind::WroteInput: {
        const auto parameter = CauseParameter(object, entry, quoted, error);
        if (!parameter)
            return false;
        cause.parameter = *parameter;
        // A written input has no more than its parameter, while an overrun goes on to its side,
        // sizes and whether it was trapped.
        if (cause.kind == Kind::WroteInput)
            break;
        const QJsonValue side = object.value(QStringLiteral("side"));
        const QJsonValue trapped = object.value(QStringLiteral("trapped"));
        // A "side" that is no string reads as empty text and so fails both comparisons.
        if (side.toString() != QStringLiteral("before") &&
            side.toString() != QStringLiteral("beyond")) {
            error =
                QStringLiteral("\"side\" of an \"overran\" cause is %1, not \"before\" "
                               "or \"beyond\"")
                    .arg(side.isString() ? QuotedWord(side.toString()) : QStringLiteral("no text"));
            return false;
        }
        if (!trapped.isBool()) {
            error = QStringLiteral("\"trapped\" of an \"overran\" cause is not true or false");
            return false;
        }
        // At least one byte must have been overrun, while the buffer offered may be of size 0.
        const auto bytes =
            CauseNumber(object, "bytes", 1, UINT32_MAX, quoted, "a count of bytes", error);
        // Not tried when "bytes" was refused, so that the error keeps naming the first bad field;
        // the one test of `offered` below then covers both.
        const auto offered =
            bytes ? CauseNumber(object, "offered", 0, UINT32_MAX, quoted, "a count of bytes", error)
                  : std::nullopt;
        if (!offered)
            return false;
        cause.before = side.toString() == QStringLiteral("before");
        cause.trapped = trapped.toBool();
        cause.bytes = std::uint32_t(*bytes);
        cause.offered = std::uint32_t(*offered);
        break;
    }
    default: // the causes without fields (CauseFields lists them)
        break;
    }
    read = std::move(cause);
    return true;
}

// Takes the three states that ResultLine writes, in this order: not completed, missing, returned.
// read.entry must be set before, as it is used without a test.
bool ReadResult(const QJsonObject &object, TraceLine &read, QString &error)
{
    const QJsonValue notCompleted = object.value(QStringLiteral("notCompleted"));
    // Older result lines may lack it; one that is there is a whole number of µs.
    if (const QJsonValue duration = object.value(QStringLiteral("durationMicros"));
        !duration.isUndefined()) {
        // Stays empty when the line has no duration, which keeps an unknown duration apart from
        // one of 0 µs.
        read.durationMicros = WholeNumber(duration, 0);
        if (!read.durationMicros) {
            error = QStringLiteral("\"durationMicros\" is %1, not a duration (a whole number of "
                                   "µs, 0 or more)")
                        .arg(duration.isDouble() ? NumberWritten(duration)
                                                 : QStringLiteral("no number"));
            return false;
        }
    }
    if (notCompleted.isString()) {
        // An empty reason would read as a call that completed, without its code.
        if (notCompleted.toString().isEmpty()) {
            error = QStringLiteral("a result that did not complete, without its reason "
                                   "(\"notCompleted\")");
            return false;
        }
        read.notCompleted = notCompleted.toString();
        return ReadCause(object, *read.entry, read.cause, error);
    }
    // A cause only explains why a call did not complete. Beside a code it would contradict the
    // line, so it is refused and not ignored.
    if (object.contains(QStringLiteral("cause"))) {
        error = QStringLiteral("a result with a \"cause\" but not \"notCompleted\"");
        return false;
    }
    if (object.value(QStringLiteral("missing")).toBool()) {
        read.missing = true;
        return true;
    }
    const QJsonValue code = object.value(QStringLiteral("code"));
    // Lies above INT32_MAX, so a code written as a fraction fails the range test below.
    constexpr qint64 kNotAnInteger = qint64(1) << 40;
    const qint64 number = code.toInteger(kNotAnInteger);
    if (!code.isDouble() || number < INT32_MIN || number > INT32_MAX) {
        error = QStringLiteral("a result without its \"code\"");
        return false;
    }
    read.code = std::int32_t(number);
    const QJsonValue outputs = object.value(QStringLiteral("outputs"));
    if (!outputs.isObject()) {
        error = QStringLiteral("a result of %1 without its \"outputs\"")
                    .arg(NameText(read.entry->name));
        return false;
    }
    // The values are stored before they are checked; ReadTraceLine throws the whole line away when
    // the check fails.
    read.values = outputs.toObject();
    return CheckValues(*read.entry, read.values, true, read.lacking, error);
}

} // namespace

// The checks build on one another: valid JSON, then no key given twice, then exact numbers, then
// the event and its fields. The line number is only copied into the result, so an error does not
// contain it and the caller has to add it.
std::optional<TraceLine> ReadTraceLine(QByteArrayView line, std::int64_t lineNumber, QString &error)
{
    // Qt's JSON would stop at it and report something else.
    if (const qsizetype zero = line.indexOf('\0'); zero >= 0) {
        error = QStringLiteral("a NUL byte (at byte %1)").arg(zero + 1);
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        error = parse.error != QJsonParseError::NoError
                    ? QStringLiteral("not a JSON object (%1 at byte %2)")
                          .arg(parse.errorString())
                          .arg(parse.offset + 1)
                    : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    // Must come after the parse, since the scan relies on the line being valid JSON, and before
    // any field is read.
    if (const auto key = DuplicateKey(line)) {
        error = QStringLiteral("the key %1 is given twice in one object (a reader would take "
                               "either)")
                    .arg(QuotedWord(*key));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // Done before the fields are checked one by one, so that a number that is too large is refused
    // for that reason and not as a wrong id or code.
    if (const auto inexact = InexactNumber(object)) {
        error = *inexact;
        return std::nullopt;
    }
    TraceLine read;
    read.lineNumber = lineNumber;
    // Not checked: a line without a time, or with one that is no string, is read with an empty
    // text.
    read.time = object.value(QStringLiteral("time")).toString();
    const QJsonValue event = object.value(QStringLiteral("event"));
    const QString eventName = event.toString();
    if (eventName == QStringLiteral("call")) {
        read.event = TraceLine::Event::Call;
    } else if (eventName == QStringLiteral("result")) {
        read.event = TraceLine::Event::Result;
    } else if (eventName == QStringLiteral("run")) {
        read.event = TraceLine::Event::Run;
        // Run and restart lines leave here, as they have no sequence number and no entry point;
        // the checks below are for calls and results.
        return ReadRun(object, read, error) ? std::optional(std::move(read)) : std::nullopt;
    } else if (eventName == QStringLiteral("restart")) {
        read.event = TraceLine::Event::Restart;
        const auto reason = TextField(object, "reason", error);
        if (!reason)
            return std::nullopt;
        read.reason = *reason;
        return read;
    } else {
        error = event.isString() ? QStringLiteral("\"event\" is %1, not \"call\", \"result\", "
                                                  "\"run\" or \"restart\"")
                                       .arg(QuotedWord(eventName))
                                 : QStringLiteral("no \"event\"");
        return std::nullopt;
    }
    const QJsonValue seq = object.value(QStringLiteral("seq"));
    const std::optional<qint64> sequence = WholeNumber(seq, 1);
    if (!sequence) {
        error = seq.isUndefined()
                    ? QStringLiteral("no sequence number \"seq\" (1 or more)")
                    : QStringLiteral("\"seq\" is %1, not a sequence number (a whole number, 1 or "
                                     "more)")
                          .arg(seq.isDouble() ? NumberWritten(seq) : QStringLiteral("no number"));
        return std::nullopt;
    }
    read.sequence = *sequence;
    if (const QJsonValue scriptLine = object.value(QStringLiteral("scriptLine"));
        !scriptLine.isUndefined()) {
        const std::optional<qint64> number = WholeNumber(scriptLine, 1);
        if (!number) {
            error = QStringLiteral("\"scriptLine\" is not a line number (1 or more)");
            return std::nullopt;
        }
        read.scriptLine = *number;
    }
    const QJsonValue name = object.value(QStringLiteral("entry"));
    // Set before ReadResult and CheckValues, which both need the entry to know its parameters.
    read.entry = FindEntry(name.toString().toStdString());
    if (!read.entry) {
        error = name.isString()
                    ? QStringLiteral("no entry point %1").arg(QuotedWord(name.toString()))
                    : QStringLiteral("no \"entry\"");
        return std::nullopt;
    }
    if (read.event == TraceLine::Event::Result)
        return ReadResult(object, read, error) ? std::optional(std::move(read)) : std::nullopt;
    const QJsonValue inputs = object.value(QStringLiteral("inputs"));
    if (!inputs.isObject()) {
        error = QStringLiteral("a call without its \"inputs\"");
        return std::nullopt;
    }
    read.values = inputs.toObject();
    // Inputs that are absent do not refuse the line but are listed in read.lacking.
    if (!CheckValues(*read.entry, read.values, false, read.lacking, error))
        return std::nullopt;
    return read;
}

// The device is held by reference and must outlive the reader. A negative end means no limit;
// otherwise next() takes no byte past it, even if the device has grown.
LineReader::LineReader(QIODevice &in, qint64 end)
    : m_in(in)
    , m_end(end)
{
}

// Gives one line without its end. False means the end of the input or a failure, and m_error is
// set for a failure: a read error or a line that is too long.
bool LineReader::next(QByteArray &line)
{
    // Read in pieces, so that a line is held up to the most and no further.
    constexpr qint64 kPiece = 64 * 1024;
    // Unlike clear(), this can keep the buffer's memory for the next line when the caller passes
    // the same array again.
    line.resize(0);
    // A long line arrives in several pieces but must raise the line number once only.
    bool counted = false;
    for (;;) {
        // One byte more than the most is let in, so that a line that is too long can be told from
        // one that just fits. A line of 100 KiB, if allowed, is read as a piece of 64 KiB and one
        // of 36.
        qint64 room = std::min<qint64>(kPiece, kMostLineBytes + 1 - line.size());
        if (m_end >= 0)
            room = std::min(room, m_end - m_offset);
        if (room <= 0)
            break;
        const qsizetype held = line.size();
        line.resize(held + qsizetype(room) + 1); // readLine ends what it read with a zero
        const qint64 got = m_in.readLine(line.data() + held, room + 1);
        // Cuts the array back to what was read; a result of -1 counts as nothing, so the bytes
        // from earlier pieces stay.
        line.resize(held + std::max<qsizetype>(qsizetype(got), 0));
        // readLine gives -1 at the end of the data as well, so only atEnd() tells an end from a
        // failure.
        if (got < 0 && !m_in.atEnd()) {
            m_error = QStringLiteral("cannot be read (%1)").arg(m_in.errorString());
            return false;
        }
        if (got <= 0)
            break;
        if (!counted) {
            ++m_lineNumber;
            counted = true;
        }
        m_offset += got;
        // A piece without a line end is either the middle of a long line or the last of the data;
        // the loop goes on, and the next read decides which.
        if (line.endsWith('\n')) {
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            m_ended = true;
            return true;
        }
        if (line.size() > kMostLineBytes) {
            m_error = QStringLiteral("longer than %1 bytes, more than any call needs")
                          .arg(kMostLineBytes);
            return false;
        }
    }
    // Reached when the data or the limit ran out. A caller that gets true with m_ended false has a
    // last line that may be unfinished, which IsCutShort then judges.
    m_ended = false;
    return !line.isEmpty(); // the last line, without an end
}

bool IsCutShort(QByteArrayView lastLine)
{
    // Blanks at the end of a file are no lost call, so they do not count as cut short.
    if (lastLine.trimmed().isEmpty())
        return false;
    QJsonParseError parse{};
    // The closing brace is the last byte of an object, so any part of a line fails to parse:
    // {"seq":3,"ev gives true. A line that lacks only its line break is whole and gives false.
    return !QJsonDocument::fromJson(lastLine.toByteArray(), &parse).isObject();
}

// `done` has to be a participle that can follow "was" or "were", such as "read"; only a count of 1
// takes "was", so 0 calls "were". It is filled in last, so a percent sign in it is not taken for a
// place to fill.
QString CutShortText(std::int64_t lineNumber, std::int64_t callsBefore, const QString &done)
{
    return QStringLiteral("line %1 is cut short: the program that wrote it ended while writing; "
                          "%2 before it %3")
        .arg(lineNumber)
        .arg(QStringLiteral("the ") + k4::CountText(callsBefore, u"call", u"calls"))
        .arg((callsBefore == 1 ? QStringLiteral("was ") : QStringLiteral("were ")) + done);
}

} // namespace k4

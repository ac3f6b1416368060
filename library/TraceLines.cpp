#include "TraceLines.h"

#include "ByteText.h"
#include "NameText.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace k4 {

namespace {

// The span only looks at the caller's memory: `count` must not be negative, and the memory has to
// stay alive while the span is in use.
std::span<const std::uint8_t> BytesAt(const void *address, std::int64_t count)
{
    return {static_cast<const std::uint8_t *>(address), std::size_t(count)};
}

// Null is kept apart from an empty buffer: a null address gives JSON null, while an address with a
// count of 0 gives the empty string.
QJsonValue BytesValue(const void *address, std::int64_t count)
{
    if (!address)
        return QJsonValue::Null;
    return HexText(BytesAt(address, count));
}

// The text must end with a zero byte, since its length comes from strlen. A null pointer gives an
// object without members.
QJsonObject TextValue(const char *text)
{
    if (!text)
        return {};
    const auto bytes = BytesAt(text, std::int64_t(std::strlen(text)));
    // The hex holds the exact bytes, and it is what CheckValues looks at when the line is read
    // back; the decoded text is there for people. The number passed along is the length less one:
    // 2 for a text of three bytes, -1 for an empty one.
    return {{QStringLiteral("hex"), HexText(bytes)},
            {QStringLiteral("text"), BufferToText(bytes, std::int32_t(bytes.size()) - 1)}};
}

// "2026-12-22T10:00:00.123456Z"
QByteArray TraceTime(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // Cutting to microseconds first makes the subseconds below a count from 0 to 999999, which the
    // six digits of the format hold. The system clock counts in UTC, so the "Z" needs no time zone
    // conversion.
    const auto micros = time_point_cast<microseconds>(now);
    const auto day = floor<days>(micros);
    const year_month_day date{day};
    const hh_mm_ss time{micros - day};
    // A time with a four-digit year takes 27 characters and the closing zero, well within the 40.
    // The length snprintf returns is used as the size of the result.
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ",
                                     int(date.year()), unsigned(date.month()), unsigned(date.day()),
                                     int(time.hours().count()), int(time.minutes().count()),
                                     int(time.seconds().count()), int(time.subseconds().count()));
    return QByteArray(text, length);
}

// The compact form has no line breaks, and a line break inside a string is escaped, so the result
// can stand inside one line of the trace.
QByteArray Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The fixed fields go first, in this order, so that a reader's eye finds them; the entry's own
// names and the time need no escaping.
QByteArray LineStart(std::int64_t sequence, const char *event)
{
    return QByteArrayLiteral("{\"seq\":") + QByteArray::number(sequence) +
           QByteArrayLiteral(",\"event\":\"") + event + '"';
}

// Begins with a comma, so it can only follow another field. The name is taken by pointer and size
// and needs no closing zero.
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
    // Holds indexes into entry.params, not the parameters, so that each one still leads to its
    // argument and offered size after sorting. The entry may have no more than kMostParameters
    // parameters, as nothing below checks the bound.
    std::array<std::size_t, kMostParameters> order{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        // Each direction is asked for by itself, so a parameter that is both input and output
        // stands in the call line and again in the result line.
        if (outputs ? param.isOutput() : param.isInput())
            order[count++] = i;
    }
    // At most a few names: sorted in place (std::sort here trips GCC's bounds warning).
    for (std::size_t k = 1; k < count; ++k) {
        // An insertion sort by name. With the names b, a, c the order starts as 0, 1, 2; at k = 1
        // "a" moves before "b", giving 1, 0, 2, and at k = 2 nothing moves.
        for (std::size_t j = k;
             j > 0 && entry.params[order[j]].name < entry.params[order[j - 1]].name; --j)
            std::swap(order[j], order[j - 1]);
    }
    QByteArray text;
    text += '{';
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = order[k];
        const ParamInfo &param = entry.params[i];
        if (k > 0)
            text += ',';
        text += '"';
        text.append(param.name.data(), qsizetype(param.name.size()));
        text += QByteArrayLiteral("\":");
        // Scalars come first because their argument may be the value itself and not an address;
        // only the later cases read it as a pointer. A null text is left to TextValue, a null
        // buffer becomes null. The buffer is wrapped without a copy, and toHex makes the new
        // bytes, so nothing here points into the caller's memory afterwards.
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

} // namespace

// Gives as an object what ValuesText writes as bytes for the outputs. The two have to agree, so a
// new kind of output or another way to write one belongs in both.
QJsonObject CallOutputs(const EntryInfo &entry, Arguments arguments, const OfferedSizes &offered)
{
    QJsonObject outputs;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (!param.isOutput())
            continue;
        const QString name = NameText(param.name);
        // The cast picks the integer constructor of QJsonValue, so that the value is held as a
        // whole number and not as a double.
        if (param.isScalar())
            outputs.insert(name, qint64(ReadScalar(param, arguments[i])));
        else
            outputs.insert(name, BytesValue(arguments[i], offered[i]));
    }
    return outputs;
}

QByteArray CallLine(std::int64_t sequence, const EntryInfo &entry, Arguments arguments,
                    const OfferedSizes &offered)
{
    return LineStart(sequence, "call") + QByteArrayLiteral(",\"time\":\"") +
           TraceTime(std::chrono::system_clock::now()) + '"' + EntryField(entry) +
           QByteArrayLiteral(",\"inputs\":") + ValuesText(entry, arguments, offered, false) + "}\n";
}

QByteArray ResultLine(std::int64_t sequence, const EntryInfo &entry, const CallResult &result,
                      Arguments arguments, const OfferedSizes &offered, std::int64_t durationMicros)
{
    QByteArray line = LineStart(sequence, "result") + EntryField(entry);
    if (!result.notCompleted.empty()) {
        // No code and no outputs: the call gave none. The reason goes through Qt's JSON, as an
        // object's one member.
        const QByteArray reason = Compact(QJsonObject{
            {QStringLiteral("notCompleted"), QString::fromStdString(result.notCompleted)}});
        line += ',' + reason.mid(1, reason.size() - 2);
    } else if (result.missingEntryPoint) {
        line += QByteArrayLiteral(",\"missing\":true");
    } else {
        line += QByteArrayLiteral(",\"code\":") + QByteArray::number(result.code) +
                QByteArrayLiteral(",\"outputs\":") + ValuesText(entry, arguments, offered, true);
    }
    return line + QByteArrayLiteral(",\"durationMicros\":") + QByteArray::number(durationMicros) +
           "}\n";
}

QString HexText(std::span<const std::uint8_t> bytes)
{
    // The bytes are wrapped without a copy, which is fine because toHex makes a new array before
    // the span can go away.
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()),
                                                       qsizetype(bytes.size()))
                                   .toHex());
}

std::optional<QByteArray> BytesFromHex(QStringView text)
{
    // Two digits make a byte, so an odd count is refused. An empty text passes and gives an empty
    // array, which is not the same as nothing.
    if (text.size() % 2 != 0)
        return std::nullopt;
    // The digits are checked here because QByteArray::fromHex skips characters that are not hex
    // digits instead of failing: "1g2h" would quietly turn into a single byte. Once checked, the
    // text is plain ASCII, and toLatin1 loses nothing.
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<TraceLine> ReadTraceLine(QByteArrayView line, QString &error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("not a JSON object (%1)").arg(parse.errorString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    TraceLine read;
    const QString event = object.value(QStringLiteral("event")).toString();
    if (event == QStringLiteral("call")) {
        read.event = TraceLine::Event::Call;
    } else if (event == QStringLiteral("result")) {
        read.event = TraceLine::Event::Result;
    } else {
        error = QStringLiteral("\"event\" is neither \"call\" nor \"result\"");
        return std::nullopt;
    }
    const QJsonValue sequence = object.value(QStringLiteral("seq"));
    if (!sequence.isDouble()) {
        error = QStringLiteral("no sequence number \"seq\"");
        return std::nullopt;
    }
    read.sequence = sequence.toInteger();
    const QString name = object.value(QStringLiteral("entry")).toString();
    read.entry = FindEntry(name.toStdString());
    if (!read.entry) {
        error = QStringLiteral("no entry point \"%1\"").arg(name);
        return std::nullopt;
    }
    const QString values =
        QString::fromLatin1(read.event == TraceLine::Event::Call ? "inputs" : "outputs");
    read.values = object.value(values).toObject();
    if (read.event == TraceLine::Event::Call && !object.value(values).isObject()) {
        error = QStringLiteral("no \"inputs\"");
        return std::nullopt;
    }
    read.notCompleted = object.value(QStringLiteral("notCompleted")).toString();
    if (read.event == TraceLine::Event::Result && read.notCompleted.isEmpty() &&
        !object.value(QStringLiteral("missing")).toBool()) {
        // A code beyond 32 bits, or a fraction, is no code the library gave.
        const QJsonValue code = object.value(QStringLiteral("code"));
        const qint64 number = code.toInteger(qint64(1) << 40);
        if (!code.isDouble() || number < INT32_MIN || number > INT32_MAX) {
            error = QStringLiteral("a result without \"code\"");
            return std::nullopt;
        }
        read.code = std::int32_t(number);
    }
    return read;
}

} // namespace k4

#include "CallWords.h"

#include "CommandNumber.h"

#include "BlockTypeCode.h"
#include "ByteText.h"
#include "DataTypes.h"
#include "FieldTypes.h"
#include "NameText.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

QString Initials(std::string_view name)
{
    QString initials;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i == 0)
            initials += QChar(name[i]);
        else if (name[i] >= 'A' && name[i] <= 'Z')
            initials += QChar(name[i] - 'A' + 'a');
    }
    return initials;
}

std::optional<std::int64_t> ParseScalar(const k4::ParamInfo &param, QStringView text)
{
    // The range of its width and sign, as k4::RangeText names it.
    const int bits = param.width * 8;
    const std::int64_t low = param.isSigned ? -(std::int64_t(1) << (bits - 1)) : 0;
    const std::int64_t high = (std::int64_t(1) << (param.isSigned ? bits - 1 : bits)) - 1;
    return CommandNumber(text, low, high, param.isSigned ? bits : 0);
}

// The names that a code parameter also takes: those of the dialogs' combo box for it, from its
// table in the records.
struct CodeNames {
    std::string_view parameter;
    QStringList (*names)();
    std::int64_t (*code)(QStringView name); // of one of names()
};

const CodeNames kCodeNames[] = {
    {k4::kParameterName<"dataTypeCode">, k4::DataTypeNames,
     [](QStringView name) -> std::int64_t {
         return k4::DataTypeCodeOf(name).value_or(0);
     }},
    {k4::kParameterName<"fieldTypeCode">, k4::FieldTypeNames,
     [](QStringView name) -> std::int64_t {
         return k4::FieldTypeCodeOf(name);
     }},
    {k4::kParameterName<"blockTypeCode">, k4::BlockTypeNames,
     [](QStringView name) -> std::int64_t {
         return k4::BlockTypeCode(name);
     }},
};

const CodeNames *CodeNamesOf(const k4::ParamInfo &param)
{
    for (const CodeNames &codes : kCodeNames) {
        if (codes.parameter == param.name)
            return &codes;
    }
    return nullptr;
}

// The code of the name that `word` gives in any case, whole or by a beginning that no other name
// has; nothing, with `error` naming the candidates, for any other word.
std::optional<std::int64_t> CodeOfName(const k4::ParamInfo &param, const CodeNames &codes,
                                       const QString &word, QString &error)
{
    const QStringList names = codes.names();
    QStringList beginning;
    for (const QString &name : names) {
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return codes.code(name);
        if (!word.isEmpty() && name.startsWith(word, Qt::CaseInsensitive))
            beginning.append(name);
    }
    if (beginning.size() == 1)
        return codes.code(beginning.first());
    const QString parameter = k4::NameText(param.name);
    error = beginning.isEmpty()
                ? QStringLiteral("%1: %2 is not a number from %3, nor one of %4")
                      .arg(parameter, k4::QuotedWord(word), k4::RangeText(param),
                           names.join(QStringLiteral(", ")))
                : QStringLiteral("%1: %2 begins more than one name: %3")
                      .arg(parameter, k4::QuotedWord(word), beginning.join(QStringLiteral(", ")));
    return std::nullopt;
}

// The byte of the code page that gives each character, from the one decoding routine.
std::optional<std::uint8_t> CodePageByte(QChar character)
{
    static const auto table = [] {
        std::array<char16_t, 256> characters{};
        for (int byte = 0; byte < 256; ++byte) {
            const std::uint8_t one[] = {std::uint8_t(byte)};
            characters[std::size_t(byte)] = k4::BufferToText(one, 0).at(0).unicode();
        }
        return characters;
    }();
    for (std::size_t byte = 1; byte < table.size(); ++byte) {
        if (table[byte] == character.unicode())
            return std::uint8_t(byte);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> TextBytes(const QString &text)
{
    std::vector<std::uint8_t> bytes;
    for (const QChar character : text) {
        const auto byte = CodePageByte(character);
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}

std::vector<std::uint8_t> Bytes(const QByteArray &array)
{
    return {array.begin(), array.end()};
}

int ParameterNamed(const k4::EntryInfo &entry, const QString &name)
{
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        if (k4::NameText(entry.params[i].name) == name || ShortName(entry, i) == name)
            return int(i);
    }
    return -1;
}

QString ParameterList(const k4::EntryInfo &entry)
{
    QStringList names;
    for (const k4::ParamInfo &param : entry.params)
        names.append(k4::NameText(param.name));
    return names.join(QStringLiteral(", "));
}

bool Apply(CallFrame &frame, std::size_t index, const QString &value, QString &error)
{
    const k4::ParamInfo &param = frame.entry().params[index];
    const QString name = k4::NameText(param.name);
    if (param.isScalar()) {
        auto number = ParseScalar(param, value);
        if (const CodeNames *codes = CodeNamesOf(param); !number && codes) {
            number = CodeOfName(param, *codes, value, error);
            if (!number)
                return false;
        }
        if (!number) {
            error = QStringLiteral("%1: %2 is not a number from %3")
                        .arg(name, k4::QuotedWord(value), k4::RangeText(param));
            return false;
        }
        frame.setScalar(index, *number);
    } else if (param.kind == k4::ParamKind::Text) {
        if (value.size() > CallFrame::kMostOffered) {
            error = QStringLiteral("%1: a text of at most %2 characters")
                        .arg(name)
                        .arg(CallFrame::kMostOffered);
            return false;
        }
        const auto bytes = TextBytes(value);
        if (!bytes) {
            error = QStringLiteral("%1: %2 has a character outside the library's code page "
                                   "(Windows-1252) or a zero")
                        .arg(name, k4::QuotedWord(value));
            return false;
        }
        frame.setBytes(index, *bytes);
    } else {
        const auto bytes = k4::BytesFromHex(value);
        if (!bytes) {
            error = QStringLiteral("%1: %2 is not bytes as pairs of hex digits")
                        .arg(name, k4::QuotedWord(value));
            return false;
        }
        frame.setBytes(index, Bytes(*bytes));
    }
    return true;
}

} // namespace

const k4::EntryInfo *EntryNamed(const QString &word, QString &error, QStringView listed)
{
    QStringList matches;
    const k4::EntryInfo *found = nullptr;
    for (const k4::EntryInfo &entry : k4::kEntries) {
        const QString name = k4::NameText(entry.name);
        if (name == word)
            return &entry;
        if (!word.isEmpty() && name.startsWith(word)) {
            matches.append(name);
            found = &entry;
        }
    }
    if (matches.size() == 1)
        return found;
    error = matches.isEmpty()
                ? QStringLiteral("no entry point %1%2")
                      .arg(k4::QuotedWord(word),
                           listed.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(listed))
                : QStringLiteral("%1 begins more than one entry point: %2")
                      .arg(k4::QuotedWord(word), matches.join(QStringLiteral(", ")));
    return nullptr;
}

QString ShortName(const k4::EntryInfo &entry, std::size_t index)
{
    const QString initials = Initials(entry.params[index].name);
    if (initials == k4::NameText(entry.params[index].name))
        return {};
    for (std::size_t other = 0; other < entry.params.size(); ++other) {
        if (other != index && (Initials(entry.params[other].name) == initials ||
                               k4::NameText(entry.params[other].name) == initials))
            return {};
    }
    return initials;
}

bool ApplyWords(CallFrame &frame, const QStringList &words, QString &error)
{
    const k4::EntryInfo &entry = frame.entry();
    std::array<bool, k4::kMostParameters> given{};
    for (const QString &word : words) {
        const qsizetype equals = word.indexOf(u'=');
        if (equals < 0) {
            error = QStringLiteral("%1 is not name=value").arg(k4::QuotedWord(word));
            return false;
        }
        const QString name = word.left(equals);
        const int index = ParameterNamed(entry, name);
        if (index < 0) {
            error = QStringLiteral("%1 has no parameter %2 (its parameters: %3)")
                        .arg(k4::NameText(entry.name), k4::QuotedWord(name), ParameterList(entry));
            return false;
        }
        if (given[std::size_t(index)]) {
            error = QStringLiteral("%1: given twice").arg(k4::NameText(entry.params[index].name));
            return false;
        }
        given[std::size_t(index)] = true;
        if (!Apply(frame, std::size_t(index), word.mid(equals + 1), error))
            return false;
    }
    // Bytes given beyond what their length offers would not reach the library.
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (!given[i] || !param.isBytes())
            continue;
        const std::size_t held = frame.heldBytes(param.name).size();
        const std::int64_t offered = std::max<std::int64_t>(0, frame.scalar(param.length));
        if (std::int64_t(held) > offered) {
            error = QStringLiteral("%1: %2 bytes given, more than the %3 that %4 offers")
                        .arg(k4::NameText(param.name))
                        .arg(held)
                        .arg(offered)
                        .arg(k4::NameText(param.length));
            return false;
        }
    }
    return true;
}

std::optional<QStringList> ScriptWords(const QByteArray &line, QString &error)
{
    const QString text = QString::fromUtf8(line);
    QStringList words;
    QString word;
    // Double quotes as k4call has always read them: a run of three is one quote character, two
    // are an empty run.
    int quotes = 0;
    bool inDouble = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'"') {
            if (++quotes == 3) {
                quotes = 0;
                word += c;
            }
            continue;
        }
        if (quotes == 1)
            inDouble = !inDouble;
        quotes = 0;
        if (inDouble) {
            word += c;
        } else if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', at + 1);
            if (close < 0) {
                error = QStringLiteral("the single quote at character %1 is not closed ('A B' "
                                       "keeps a blank, \"it's\" a quote)")
                            .arg(at + 1);
                return std::nullopt;
            }
            word += QStringView(text).mid(at + 1, close - at - 1);
            at = close;
        } else if (c == u'#' && (at == 0 || text[at - 1].isSpace())) {
            break;
        } else if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

std::unique_ptr<CallFrame> FrameOf(const QStringList &words, QString &error, QStringView listed)
{
    const k4::EntryInfo *entry = EntryNamed(words.first(), error, listed);
    if (!entry)
        return nullptr;
    auto frame = std::make_unique<CallFrame>(*entry);
    if (!ApplyWords(*frame, words.mid(1), error) || !frame->prepare(error))
        return nullptr;
    return frame;
}

std::optional<std::int64_t> NamedCode(const k4::ParamInfo &param, const QString &word,
                                      QString &error)
{
    if (const CodeNames *codes = CodeNamesOf(param))
        return CodeOfName(param, *codes, word, error);
    error = QStringLiteral("%1 takes no names").arg(k4::NameText(param.name));
    return std::nullopt;
}

QStringList NamesOfCodes(const k4::ParamInfo &param)
{
    const CodeNames *codes = CodeNamesOf(param);
    return codes ? codes->names() : QStringList();
}

void ApplyInputs(CallFrame &frame, const k4::TraceLine &call)
{
    const k4::EntryInfo &entry = frame.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (!param.isInput()) {
            frame.setBytes(i, {});
            continue;
        }
        const QJsonValue value = call.values.value(k4::NameText(param.name));
        // A line written before the parameter was added: the frame keeps its default.
        if (value.isUndefined())
            continue;
        if (param.isScalar())
            frame.setScalar(i, value.toInteger());
        else if (param.kind == k4::ParamKind::Text)
            frame.setBytes(i, Bytes(*k4::BytesFromHex(
                                  value.toObject().value(QStringLiteral("hex")).toString())));
        else
            frame.setBytes(i, Bytes(*k4::BytesFromHex(value.toString())));
    }
}

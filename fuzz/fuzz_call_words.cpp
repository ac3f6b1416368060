// A line of a k4call script, split into its words by the script reader's own routine (a comment
// taken off, then a shell's quoting): an entry point and name=value words. Words refused say
// why; words accepted make a frame that the trace's writer writes with the values the words
// gave, and that line read back makes the same frame again (TraceRoundTrip.h). The line number
// of a refusal is the script reader's, which ends k4call, and is tested there (tst_k4call).
#include "CallWords.h"
#include "CommandNumber.h"
#include "FuzzRequire.h"
#include "NameText.h"
#include "TraceRoundTrip.h"

#include <QJsonDocument>

namespace {

// Each name=value word holds in the call line as it was given.
void RequireWordsWritten(const CallFrame &frame, const QStringList &words,
                         const QJsonObject &inputs)
{
    const k4::EntryInfo &entry = frame.entry();
    for (const QString &word : words) {
        const qsizetype equals = word.indexOf(u'=');
        const QString name = word.left(equals), value = word.mid(equals + 1);
        std::size_t i = 0;
        while (i < entry.params.size() && k4::NameText(entry.params[i].name) != name &&
               ShortName(entry, i) != name)
            ++i;
        FUZZ_REQUIRE(i < entry.params.size());
        const k4::ParamInfo &param = entry.params[i];
        if (!param.isInput())
            continue; // the bytes of a buffer to be filled are not written
        const QJsonValue written = inputs.value(k4::NameText(param.name));
        if (param.isScalar()) {
            // A number as given, decimal or 0x hex, or the code of the name given.
            bool decimal = false;
            const qlonglong number = value.toLongLong(&decimal);
            const int bits = param.width * 8;
            const std::int64_t min = param.isSigned ? -(std::int64_t(1) << (bits - 1)) : 0;
            const std::int64_t max = param.isSigned ? (std::int64_t(1) << (bits - 1)) - 1
                                                    : (std::int64_t(1) << bits) - 1;
            const std::optional<std::int64_t> hex =
                value.contains(u'x', Qt::CaseInsensitive)
                    ? CommandNumber(value, min, max, param.isSigned ? bits : 0)
                    : std::nullopt;
            QString why;
            FUZZ_REQUIRE(decimal ? written.toInteger() == number
                         : hex   ? written.toInteger() == *hex
                                 : NamedCode(param, value, why) == written.toInteger());
        } else if (param.kind == k4::ParamKind::Text) {
            // The characters, through the library's code page and back.
            FUZZ_REQUIRE(written.toObject().value(u"text").toString() == value);
        } else {
            const auto digits = qsizetype(frame.offered()[i] * 2);
            FUZZ_REQUIRE(value.toLower().left(digits).leftJustified(digits, u'0') ==
                         written.toString());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const std::optional<QStringList> read =
        ScriptWords(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), error);
    if (!read) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    const QStringList &words = *read;
    if (words.isEmpty())
        return 0;
    const std::unique_ptr<CallFrame> frame = FrameOf(words, error);
    if (!frame) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    const QByteArray written = WrittenCall(1, *frame);
    RequireFixedPoint(written, 1, frame->entry());
    RequireWordsWritten(*frame, words.mid(1),
                        QJsonDocument::fromJson(written).object().value(u"inputs").toObject());
    return 0;
}

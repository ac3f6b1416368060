// A display filter as an operator types it: a refusal names a column inside the text (or just
// past its end) and says why; a filter accepted, written out and read again is the same filter,
// written out the same and matching the same calls.
#include "DisplayFilter.h"
#include "FuzzRequire.h"

#include <QByteArray>
#include <QString>

namespace {

const QByteArray kCall = "{\"seq\":7,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.123456Z\","
                         "\"entry\":\"db_read_ex6\",\"inputs\":{\"amount\":16,\"blockNumber\":1,"
                         "\"bufferLength\":1024,\"dataTypeCode\":2,\"spare\":0,\"startNumber\":0}}";
const QByteArray kResult = "{\"seq\":7,\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":0,"
                           "\"outputs\":{\"amount\":4,\"buffer\":\"0a0b\",\"bufferLength\":1024,"
                           "\"spare\":0},\"durationMicros\":61}";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    k4::DisplayFilter::Refusal refusal;
    const auto filter = k4::DisplayFilter::parse(text, refusal);
    if (!filter) {
        FUZZ_REQUIRE(refusal.column >= 1 && refusal.column <= text.size() + 1);
        FUZZ_REQUIRE(!refusal.reason.isEmpty());
        return 0;
    }
    const QString written = filter->text();
    const auto again = k4::DisplayFilter::parse(written, refusal);
    FUZZ_REQUIRE(again);
    FUZZ_REQUIRE(again->text() == written);
    FUZZ_REQUIRE(again->readsResult() == filter->readsResult());
    for (const k4::FilteredCall &call :
         {k4::FilteredCall{kCall, kResult, 1}, k4::FilteredCall{kCall, {}, 2}, k4::FilteredCall{}})
        FUZZ_REQUIRE(again->matches(call) == filter->matches(call));
    return 0;
}

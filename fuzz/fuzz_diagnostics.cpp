// The directory walk, the diagnostic lines, the order number and the statistics record, made from
// any bytes and any count, stay inside their buffers and keep their fixed shapes.
#include "ControllerInfoRecord.h"
#include "DiagnosticLines.h"
#include "DirectoryLines.h"
#include "FuzzInput.h"
#include "StatRecord.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const auto count = input.take<std::int32_t>();
    const auto offset = input.take<std::int64_t>();
    // Exact-size heap copies, so that any read past their ends is caught.
    const std::vector<std::uint8_t> buffer(input.rest().begin(), input.rest().end());

    const QStringList directory = k4::DirectoryLines(buffer, count);
    if (directory.size() > qsizetype(buffer.size() / 2))
        std::abort();

    const QStringList lines = k4::DiagnosticLines(buffer, count);
    if (lines.size() > qsizetype(buffer.size() / k4::kDiagnosticEntrySize))
        std::abort();
    for (const QString &line : lines) {
        if (line.size() != 98)
            std::abort();
    }

    std::vector<std::uint8_t> record(buffer.begin(),
                                     buffer.begin() + std::min<std::ptrdiff_t>(28, buffer.size()));
    if (k4::OrderNumberText(record).size() > 20)
        std::abort();
    if (k4::StatRecordText(buffer, offset).count(u' ') > k4::kStatRecordSize)
        std::abort();
    (void)k4::StatRecordBlockNumber(buffer, offset);
    (void)k4::StatRecordFollows(buffer, offset, count);
    return 0;
}

/*
 * Turns a finished call's frame into the text lines its dialog would show, and gives the buffer
 * size that dialog offers. Both public functions look the entry up in one table, kShown, whose
 * rows pair an entry with a buffer length and a formatter. A formatter takes bytes and scalars
 * from the frame by parameter name, so each row must name a formatter whose parameters its entry
 * has. An entry without a row gets the default length and no lines.
 */
#include "ResultTexts.h"

#include "CallFrame.h"

#include "BlockTime.h"
#include "ByteText.h"
#include "ControllerInfoRecord.h"
#include "DataTypes.h"
#include "DiagnosticLines.h"
#include "DirectoryLines.h"
#include "FieldTypes.h"
#include "NumberText.h"
#include "OfferedBuffer.h"
#include "StatRecord.h"

namespace {

using Lines = QStringList (*)(const CallFrame &);

// An empty text becomes no line at all, so callers never print a blank one.
QStringList OneLine(const QString &line)
{
    return line.isEmpty() ? QStringList() : QStringList{line};
}

QStringList ErrorText(const CallFrame &frame)
{
    // The text is cut at its first zero, so a message that starts with one gives no line.
    return OneLine(TextBeforeFirstZero(BufferToText(frame.heldBytes("buffer"), 200)));
}

QStringList DataBlock(const CallFrame &frame)
{
    return OneLine(DataBlockText(frame.heldBytes("buffer"),
                                 std::uint8_t(frame.scalar("dataTypeCode")),
                                 std::int32_t(frame.scalar("amount"))));
}

QStringList Field(const CallFrame &frame)
{
    return OneLine(FieldText(frame.heldBytes("buffer"), std::uint8_t(frame.scalar("fieldTypeCode")),
                             std::int32_t(frame.scalar("amount"))));
}

QStringList OrderNumber(const CallFrame &frame)
{
    // Reads "record", not "buffer", and bypasses OneLine: the list has one element even if the
    // text is empty.
    return {OrderNumberText(frame.heldBytes("record"))};
}

QStringList Directory(const CallFrame &frame)
{
    return DirectoryLines(frame.offeredBytes("buffer"), std::int32_t(frame.scalar("count")));
}

QStringList Diagnostics(const CallFrame &frame)
{
    return DiagnosticLines(frame.heldBytes("buffer"), std::int32_t(frame.scalar("count")));
}

// The six boxes of the block diagnosis, from the same bytes.
QStringList TimeStamp(const CallFrame &frame)
{
    const auto bytes = frame.heldBytes("buffer");
    // An index past the held bytes reads as 0, so a short buffer still gives all six values; a
    // missing year shows as kYearBase itself.
    const auto at = [&](std::size_t index) {
        return index < bytes.size() ? bytes[index] : 0;
    };
    return {QStringLiteral("hour %1 minute %2 second %3 day %4 month %5 year %6")
                .arg(DecimalText(at(BlockTime::kHour)), DecimalText(at(BlockTime::kMinute)),
                     DecimalText(at(BlockTime::kSecond)), DecimalText(at(BlockTime::kDay)),
                     DecimalText(at(BlockTime::kMonth)),
                     DecimalText(at(BlockTime::kYear) + BlockTime::kYearBase))};
}

// Every record that the statistics dialog shows from the first by Next, one line each.
QStringList Statistics(const CallFrame &frame)
{
    const auto buffer = frame.heldBytes("buffer");
    const auto offered = std::int32_t(frame.offeredBytes("buffer").size());
    QStringList lines;
    // The first record is listed without asking StatRecordFollows, so there is at least one line;
    // later ones, at kStatRecordSize, twice that and so on, need its consent.
    for (std::int64_t offset = 0; offset == 0 || StatRecordFollows(buffer, offset, offered);
         offset += kStatRecordSize) {
        lines.append(QStringLiteral("block %1:%2")
                         .arg(DecimalText(StatRecordBlockNumber(buffer, offset)),
                              StatRecordText(buffer, offset)));
    }
    return lines;
}

// Only the entries whose dialog shows more than the values read back, or offers a buffer of
// another size than the data dialogs' 1024 bytes.
struct Shown {
    k4::Entry entry;
    std::int32_t bufferLength;
    // Called without a null check, so every row must set it.
    Lines lines;
};

constexpr Shown kShown[] = {
    {k4::Entry::GetErrorMessage_ex6, ErrorTextBuffer::offered, ErrorText},
    {k4::Entry::db_read_ex6, DataBuffer::offered, DataBlock},
    {k4::Entry::db_write_ex6, DataBuffer::offered, DataBlock},
    {k4::Entry::field_read_ex6, DataBuffer::offered, Field},
    {k4::Entry::field_write_ex6, DataBuffer::offered, Field},
    {k4::Entry::as_info_ex6, DataBuffer::offered, OrderNumber},
    {k4::Entry::db_buch_ex6, DataBuffer::offered, Directory},
    {k4::Entry::read_diag_buf_ex6, DiagnosticBuffer::offered, Diagnostics},
    {k4::Entry::bst_read_diag_ex6, BlockTimeBuffer::offered, TimeStamp},
    {k4::Entry::bst_read_stat_ex6, kStatBytesOffered, Statistics},
};

const Shown *ShownOf(k4::Entry entry)
{
    for (const Shown &shown : kShown) {
        if (shown.entry == entry)
            return &shown;
    }
    // Null means the entry has no row; both callers handle it.
    return nullptr;
}

} // namespace

std::int32_t DialogBufferLength(k4::Entry entry)
{
    const Shown *shown = ShownOf(entry);
    return shown ? shown->bufferLength : DataBuffer::offered;
}

QStringList ShownLines(const CallFrame &frame)
{
    const Shown *shown = ShownOf(frame.entry().entry);
    return shown ? shown->lines(frame) : QStringList();
}

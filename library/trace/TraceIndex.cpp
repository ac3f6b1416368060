/*
 * Finds the line ends of a trace file in chunks and files each whole line by its first bytes, so
 * no JSON is parsed until a row is asked for. update() reads on from m_indexed and hands each line
 * to take(), which asks KindOf() and extends the row vectors. Those vectors grow together at a
 * call line, so one row number indexes them all, and a result line only fills the slot its call
 * left at -1. Reading a row goes through lineAt(), which seeks to the stored offset; open() has to
 * succeed first.
 */
#include "TraceIndex.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace k4 {

namespace {

constexpr qsizetype kChunk = 1 << 20;

// The event and sequence number from the fixed start of a trace line; Other for anything else.
enum class Kind { Call, Result, Run, Restart, Other };

bool StartsWith(const char *line, qsizetype length, const char *start)
{
    const auto n = qsizetype(std::strlen(start));
    return length >= n && std::memcmp(line, start, std::size_t(n)) == 0;
}

// `sequence` is written only when the line begins with {"seq":, so for a run or restart line it
// keeps what the caller put there. The match is byte for byte: a space or another order of keys
// gives Other.
Kind KindOf(const char *line, qsizetype length, std::int64_t &sequence)
{
    if (StartsWith(line, length, "{\"event\":\"run\""))
        return Kind::Run;
    if (StartsWith(line, length, "{\"event\":\"restart\""))
        return Kind::Restart;
    static constexpr char kSeq[] = "{\"seq\":";
    static constexpr char kEvent[] = ",\"event\":\"";
    constexpr qsizetype seqLength = sizeof kSeq - 1;
    constexpr qsizetype eventLength = sizeof kEvent - 1;
    if (length < seqLength || std::memcmp(line, kSeq, seqLength) != 0)
        return Kind::Other;
    qsizetype at = seqLength;
    sequence = 0;
    const qsizetype digits = at;
    // Eighteen digits at most always fit in 64 bits. A nineteenth stops the loop, the text after
    // it is then not ,"event":" and the line becomes Other instead of overflowing.
    while (at < length && line[at] >= '0' && line[at] <= '9' && at - digits < 18)
        sequence = sequence * 10 + (line[at++] - '0');
    if (at == digits || length - at < eventLength || std::memcmp(line + at, kEvent, eventLength))
        return Kind::Other;
    at += eventLength;
    // The words passed in carry their closing quote, so an event that merely begins with "call" is
    // not taken for one.
    const auto starts = [&](const char *word) {
        const auto n = qsizetype(std::strlen(word));
        return length - at >= n && std::memcmp(line + at, word, std::size_t(n)) == 0;
    };
    if (starts("call\""))
        return Kind::Call;
    if (starts("result\""))
        return Kind::Result;
    return Kind::Other;
}

} // namespace

bool TraceIndex::open(const QString &path, QString &error)
{
    close();
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("%1: not a file (a folder, a pipe or a device); a trace is shown "
                               "from a file that can be read again at each call")
                    .arg(path);
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        return false;
    }
    // A file whose size reads 0 while it has bytes (the system's files under /proc) would show
    // as empty.
    char first = 0;
    // The probe moves the file position by a byte, which does no harm because update() seeks to
    // m_indexed before it reads.
    if (m_file.size() == 0 && m_file.read(&first, 1) > 0) {
        close();
        error = QStringLiteral("%1: a file whose size the system does not tell (as those under "
                               "/proc); a trace is shown from a file that can be read again at "
                               "each call")
                    .arg(path);
        return false;
    }
    update();
    return true;
}

void TraceIndex::close()
{
    m_file.close();
    // Offset -1 marks an empty slot; without this, a line of the file before could be given for
    // the same offset in the next one.
    m_read.fill({-1, QByteArray()});
    m_indexed = 0;
    m_lineCount = 0;
    m_cut = false;
    m_lastSequence = -1;
    m_runStarts.clear();
    m_runLineOpen = false;
    m_passedOver = 0;
    m_calls.clear();
    m_results.clear();
    m_lineNumbers.clear();
    m_calls.shrink_to_fit();
    m_results.shrink_to_fit();
    m_lineNumbers.shrink_to_fit();
}

// Lines of every kind are counted, also blank ones and those passed over, so that m_lineNumbers
// agrees with the file. Only the start of a long line may be given here, so nothing may rely on
// `length` beyond its being zero or not.
void TraceIndex::take(const char *line, qsizetype length, std::int64_t offset)
{
    ++m_lineCount;
    std::int64_t sequence = 0;
    switch (KindOf(line, length, sequence)) {
    case Kind::Call:
        // Numbers that begin again are the next run, unless a run line just began one.
        if (m_runStarts.empty() || (!m_runLineOpen && sequence <= m_lastSequence))
            m_runStarts.push_back(rowCount());
        // From here a number that is not above the last one begins a run again. With numbers 1, 2,
        // 1 and no run line, the runs start at rows 0 and 2.
        m_runLineOpen = false;
        m_calls.push_back(offset);
        m_results.push_back(-1);
        m_lineNumbers.push_back(m_lineCount);
        m_lastSequence = sequence;
        break;
    // A second result for the same call, or one with another number, is left out without being
    // counted in m_passedOver.
    case Kind::Result:
        // A result belongs to the call line just before it with its number.
        if (!m_results.empty() && m_results.back() < 0 && sequence == m_lastSequence)
            m_results.back() = offset;
        break;
    case Kind::Run:
        // The row stored is that of the next call, which does not exist yet. Two run lines in a
        // row store the same row twice, and runOf() counts both.
        m_runStarts.push_back(rowCount());
        m_runLineOpen = true;
        break;
    case Kind::Restart:
        break;
    case Kind::Other:
        if (length > 0)
            ++m_passedOver;
        break;
    }
}

int TraceIndex::runOf(std::int64_t row) const
{
    // The starts are in rising order, so the number of starts at or before the row is its run:
    // with starts 0 and 2, row 1 gives 1 and row 2 gives 2.
    const auto after = std::upper_bound(m_runStarts.begin(), m_runStarts.end(), row);
    return std::max(1, int(after - m_runStarts.begin()));
}

std::int64_t TraceIndex::update(bool *restarted)
{
    if (restarted)
        *restarted = false;
    // The file may have been rewritten in place, so lines kept by offset are dropped before
    // anything else.
    m_read.fill({-1, QByteArray()});
    if (!m_file.isOpen())
        return 0;
    // By the name: a file written anew under it is another file than the one held open.
    const std::int64_t size = QFileInfo(m_file.fileName()).size();
    if (size < m_indexed) {
        const QString path = m_file.fileName();
        close();
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return 0;
        if (restarted)
            *restarted = true;
    }
    // Taken after a possible restart, when close() has emptied the rows.
    const std::int64_t before = rowCount();
    if (!m_file.seek(m_indexed))
        return 0;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    // A line that runs beyond its chunk: its start (enough to tell its kind) and its offset.
    constexpr qsizetype kHead = 64;
    QByteArray head;
    std::int64_t headOffset = -1;
    // Adds only what still fits: with 40 bytes held, a piece of 100 gives 24 more. The longest
    // start that KindOf() reads is 42 bytes (7, 18 digits, 10 and 7), well within 64.
    const auto keep = [&](const char *from, qsizetype length) {
        head.append(from, std::clamp<qsizetype>(kHead - head.size(), 0, length));
    };
    std::int64_t chunkStart = m_indexed;
    for (;;) {
        const qint64 got = m_file.read(chunk.data(), kChunk);
        if (got <= 0)
            break;
        qsizetype lineStart = 0;
        while (const void *end =
                   std::memchr(chunk.constData() + lineStart, '\n', std::size_t(got - lineStart))) {
            const auto at = qsizetype(static_cast<const char *>(end) - chunk.constData());
            if (headOffset >= 0) {
                keep(chunk.constData() + lineStart, at - lineStart);
                take(head.constData(), head.size(), headOffset);
                head.clear();
                headOffset = -1;
            } else {
                take(chunk.constData() + lineStart, at - lineStart, chunkStart + lineStart);
            }
            lineStart = at + 1;
            // Moves only past a line end, so an unfinished last line is read again from its start
            // at the next update.
            m_indexed = chunkStart + lineStart;
            if (lineStart >= got)
                break;
        }
        if (lineStart < got) {
            if (headOffset < 0)
                headOffset = chunkStart + lineStart;
            keep(chunk.constData() + lineStart, got - lineStart);
        }
        chunkStart += got;
    }
    // chunkStart is now where reading stopped. If that is 130 and the last line end was byte 99,
    // m_indexed is 100 and 30 bytes are left over.
    m_cut = chunkStart > m_indexed;
    return (restarted && *restarted) ? rowCount() : rowCount() - before;
}

QByteArray TraceIndex::lineAt(std::int64_t offset)
{
    // A row's lines are asked for again at once (its cells, then its values): a seek back would
    // read the file's buffer anew.
    for (const auto &[at, text] : m_read) {
        if (at == offset)
            return text;
    }
    if (offset < 0 || !m_file.seek(offset))
        return {};
    QByteArray line = m_file.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // The two slots are overwritten in turn, so reading a result does not push out the call read
    // just before it.
    m_read[m_nextRead] = {offset, line};
    m_nextRead = 1 - m_nextRead;
    return line;
}

// The row is not checked: it must be from 0 to rowCount() - 1, here and in the methods below.
QByteArray TraceIndex::callText(std::int64_t row)
{
    return lineAt(m_calls[std::size_t(row)]);
}

QByteArray TraceIndex::resultText(std::int64_t row)
{
    return lineAt(m_results[std::size_t(row)]);
}

std::optional<k4::TraceLine> TraceIndex::call(std::int64_t row)
{
    QString error;
    return k4::ReadTraceLine(callText(row), lineNumber(row), error);
}

// The index keeps no line number for results, so the line read carries 0. The reason for a refusal
// is dropped, and the caller sees only that there is nothing.
std::optional<k4::TraceLine> TraceIndex::result(std::int64_t row)
{
    if (!hasResult(row))
        return std::nullopt;
    QString error;
    return k4::ReadTraceLine(resultText(row), 0, error);
}

} // namespace k4

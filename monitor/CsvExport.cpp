#include "CsvExport.h"

#include "CallTable.h"
#include "NameText.h"
#include "TraceLines.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Rows between two looks at the clock.
constexpr int kPiece = 64;

// The entry point of a call line, found by its key without reading the whole line: the key
// cannot stand inside a value, where every quote is escaped.
const k4::EntryInfo *EntryOf(const QByteArray &callLine)
{
    static const QByteArray kKey = QByteArrayLiteral("\"entry\":\"");
    const qsizetype start = callLine.indexOf(kKey);
    if (start >= 0) {
        const qsizetype from = start + kKey.size();
        const qsizetype end = callLine.indexOf('"', from);
        if (end > from)
            if (const k4::EntryInfo *entry = k4::FindEntry(
                    std::string_view(callLine.constData() + from, std::size_t(end - from))))
                return entry;
    }
    // Written otherwise (blanks between key and value): read whole.
    QString error;
    const auto call = k4::ReadTraceLine(callLine, 1, error);
    return call ? call->entry : nullptr;
}

QString ValueField(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    if (value.isObject())
        return value.toObject().value(QStringLiteral("text")).toString();
    return value.toString(); // bytes in hex; none: empty
}

} // namespace

QString CsvField(const QString &text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString CsvLine(const QStringList &fields, QChar separator, QStringView end)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(CsvField(field, separator));
    return quoted.join(separator) + end.toString();
}

CsvExport::CsvExport(CallTable &calls, const QString &path)
    : m_calls(calls)
    , m_path(path)
    , m_file(path)
{
}

bool CsvExport::open()
{
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    m_error = m_file.errorString();
    return false;
}

int CsvExport::percent() const
{
    const std::int64_t all = 2 * std::int64_t(std::max(1, m_end < 0 ? m_calls.rowCount() : m_end));
    return int(std::min<std::int64_t>(100, (std::int64_t(m_scanned) + m_next) * 100 / all));
}

bool CsvExport::step(const std::function<bool()> &goOn)
{
    while (!failed()) {
        // Rows that the filter has still to find come at the end of the table.
        if (m_end < 0 && !m_calls.filtering())
            m_end = m_calls.rowCount();
        const int until = m_end < 0 ? m_calls.rowCount() : m_end;
        if (m_scanned < until) {
            for (const int last = std::min(until, m_scanned + kPiece); m_scanned < last;)
                scan(m_scanned++);
        } else if (m_end < 0) {
            return true; // the filter's next slice first
        } else if (!m_header) {
            writeHeader();
        } else if (m_next < m_end) {
            for (const int last = std::min(m_end, m_next + kPiece); m_next < last && !failed();)
                writeRow(m_next++);
        } else {
            if (!m_file.commit())
                m_error = m_file.errorString();
            return false;
        }
        if (!goOn())
            return !failed();
    }
    m_file.cancelWriting();
    return false;
}

void CsvExport::scan(int row)
{
    const k4::EntryInfo *entry = EntryOf(m_calls.callLine(row));
    if (!entry)
        return;
    m_inputs[std::size_t(entry->entry)] = true;
    // A result without outputs: the entry point was missing, or the call did not complete.
    if (!m_outputs[std::size_t(entry->entry)] && m_calls.resultLine(row).contains("\"outputs\":"))
        m_outputs[std::size_t(entry->entry)] = true;
}

void CsvExport::writeHeader()
{
    m_header = true;
    const auto columns = [](const std::array<bool, k4::kEntryCount> &present, bool outputs) {
        std::vector<QString> names;
        for (const k4::EntryInfo &entry : k4::kEntries) {
            if (!present[std::size_t(entry.entry)])
                continue;
            for (const k4::ParamInfo &param : entry.params) {
                const QString name = k4::NameText(param.name);
                if ((outputs ? param.isOutput() : param.isInput()) &&
                    std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
        return names;
    };
    m_inputColumns = columns(m_inputs, false);
    m_outputColumns = columns(m_outputs, true);
    QStringList header;
    for (int column = 0; column < CallTable::kColumns; ++column) {
        if (column != CallTable::Inputs)
            header.append(m_calls.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    for (const QString &name : m_inputColumns)
        header.append(QStringLiteral("inputs.") + name);
    for (const QString &name : m_outputColumns)
        header.append(QStringLiteral("outputs.") + name);
    if (m_file.write(CsvLine(header).toUtf8()) < 0)
        m_error = m_file.errorString();
}

bool CsvExport::writeRow(int row)
{
    QStringList fields;
    // The table's own cells but its summary of the inputs, which the values' columns hold whole.
    for (int column = 0; column < CallTable::kColumns; ++column) {
        if (column != CallTable::Inputs)
            fields.append(m_calls.data(m_calls.index(row, column), Qt::DisplayRole).toString());
    }
    // The table's cells read and checked the lines; their values are taken as they stand.
    const auto values = [](const QByteArray &line, const char *part) {
        return QJsonDocument::fromJson(line).object().value(QLatin1String(part)).toObject();
    };
    const QJsonObject inputs = values(m_calls.callLine(row), "inputs");
    const QJsonObject outputs = values(m_calls.resultLine(row), "outputs");
    for (const QString &name : m_inputColumns)
        fields.append(ValueField(inputs.value(name)));
    for (const QString &name : m_outputColumns)
        fields.append(ValueField(outputs.value(name)));
    if (m_file.write(CsvLine(fields).toUtf8()) >= 0)
        return true;
    m_error = m_file.errorString();
    return false;
}

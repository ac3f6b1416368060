#pragma once

#include <QSaveFile>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "EntryPoints.h"

class CallTable;

// A field of a CSV line (RFC 4180): quoted when it holds the separator, a quote or a line end,
// its quotes doubled. The one rule of the export (commas) and of the rows copied (tabs, which a
// spreadsheet reads by the same rule).
QString CsvField(const QString &text, QChar separator = u',');
// The fields as one line, ended by `end`: CR LF in a CSV file.
QString CsvLine(const QStringList &fields, QChar separator = u',', QStringView end = u"\r\n");

// The rows of the call table as CSV with the values: the table's columns, then one column per
// input and one per output that the exported calls have (inputs.NAME, outputs.NAME; for each
// entry point in the description's order, its parameters in theirs), bytes in hex and whole.
// Written in steps from the window's event loop, a row at a time: a first pass finds the
// columns, a second writes the rows. Nothing is written under the file's name until it is whole.
class CsvExport {
public:
    CsvExport(CallTable &calls, const QString &path);
    CsvExport(const CsvExport &) = delete;
    CsvExport &operator=(const CsvExport &) = delete;

    // False, with error(), when the file cannot be made.
    bool open();
    // Works until the file is written or `goOn` says no; true while there is more to do
    // (also rows that the table's filter has still to find). Once it returned false: failed()
    // or the file is whole.
    bool step(const std::function<bool()> &goOn);
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // What is done of it, in percent.
    int percent() const;
    std::int64_t rows() const { return m_next; }
    QString path() const { return m_path; }

private:
    void scan(int row);
    void writeHeader();
    bool writeRow(int row);

    CallTable &m_calls;
    QString m_path;
    QSaveFile m_file;
    QString m_error;
    int m_end = -1;    // the rows to write, known once the filter has tested every row
    int m_scanned = 0; // rows looked at for their columns
    bool m_header = false;
    int m_next = 0; // the next row to write
    std::array<bool, k4::kEntryCount> m_inputs{}, m_outputs{};
    std::vector<QString> m_inputColumns, m_outputColumns;
};

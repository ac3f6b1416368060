#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace k4 {

// The raw value of `key` at the top level of the JSON object `object` (a string with its
// quotes), read without building a document; empty when there is none or the text is no object.
QByteArrayView JsonMember(QByteArrayView object, QByteArrayView key);

// What a display filter reads of one call: its lines as the trace holds them and its run.
struct FilteredCall {
    FilteredCall(QByteArrayView callLine = {}, QByteArrayView resultLine = {}, int runNumber = 1)
        : call(callLine)
        , result(resultLine)
        , run(runNumber)
    {
    }

    QByteArrayView call;
    QByteArrayView result; // empty: the call has no result (yet)
    int run = 1;
    // When set, gives the result line in place of `result`, read only when a field of it is
    // asked for: a filter whose first test fails reads one line of the call, not two.
    std::function<QByteArray()> readResult;

    QByteArrayView resultLine() const
    {
        if (!readResult)
            return result;
        if (!m_resultRead) {
            m_result = readResult();
            m_resultRead = true;
        }
        return m_result;
    }

private:
    mutable QByteArray m_result;
    mutable bool m_resultRead = false;
};

// A display filter on the fields of a call, as a viewer of recorded traffic takes one:
//   entry == db_read_ex6 && code != 0      durationMicros > 500 || !completed
//   outputs.amount < inputs.amount         (run == 2 || seq <= 0x10) && time > "2026-12-22T10"
// The fields are seq, time, entry, code, durationMicros, run, completed, missing, failed and
// inputs.NAME / outputs.NAME for every parameter of the entry points; an entry point's name
// stands for itself. Literals are whole numbers (decimal, 0x hex) and "strings". A comparison
// with a value the call lacks is false, whatever its operator; so is one of a number with a
// text. A field alone is true when the call has it, not 0 and not empty.
// The fields are read from the lines' top level without building a document (a filter over a
// million calls reads two million lines), so a line that is no JSON has none of them.
class DisplayFilter {
public:
    struct Refusal {
        int column = 1; // from 1, in characters of the text; one past its end for a missing part
        QString reason;
    };

    // The filter that the text says; nothing, with `refusal`, when it says none.
    static std::optional<DisplayFilter> parse(const QString &text, Refusal &refusal);

    bool matches(const FilteredCall &call) const;
    // Whether it reads the result line; a filter that does not is tested without it.
    bool readsResult() const { return m_readsResult; }
    // The filter written out again: the same filter when parsed.
    QString text() const;

    // Every name a filter takes: the fields, inputs.NAME and outputs.NAME, the entry points.
    static QStringList names();

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    bool m_readsResult = false;
};

} // namespace k4

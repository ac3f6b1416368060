#pragma once

#include "DisplayFilter.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <utility>

class QCompleter;
class QLabel;
class QLineEdit;

// The display filter's field: the names a filter takes offered for the word being typed (the
// rest of the text kept), and a refusal shown under the field with its column, the cursor put
// where the mistake is.
class DisplayFilterField final : public QObject {
    Q_OBJECT

public:
    DisplayFilterField(QLineEdit &field, QLabel &refusal);

    // The filter the field says: true with none for an empty field; false, shown, for a refusal.
    bool read(std::optional<k4::DisplayFilter> &filter);
    QCompleter &completer() const { return *m_completer; }

private:
    void offer();
    void insert(const QString &name);
    // The word before the cursor: where it begins.
    qsizetype wordStart() const;

    QLineEdit &m_field;
    QLabel &m_refusal;
    QCompleter *m_completer;
    std::pair<qsizetype, qsizetype> m_word{-1, 0}; // where the word offered for lies
};

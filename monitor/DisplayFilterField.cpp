#include "DisplayFilterField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>

namespace {

bool IsWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

} // namespace

DisplayFilterField::DisplayFilterField(QLineEdit &field, QLabel &refusal)
    : QObject(&field)
    , m_field(field)
    , m_refusal(refusal)
    , m_completer(new QCompleter(k4::DisplayFilter::names(), this))
{
    m_completer->setWidget(&field);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    connect(&field, &QLineEdit::textEdited, this, [this] { offer(); });
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &name) { insert(name); });
}

qsizetype DisplayFilterField::wordStart() const
{
    const QString text = m_field.text();
    qsizetype start = m_field.cursorPosition();
    while (start > 0 && IsWordPart(text[start - 1]))
        --start;
    return start;
}

void DisplayFilterField::offer()
{
    const qsizetype start = wordStart();
    const QString word = m_field.text().mid(start, m_field.cursorPosition() - start);
    // A number or a text is not a name.
    const bool name = !word.isEmpty() && (word[0].isLetter() || word[0] == u'_') &&
                      (start == 0 || m_field.text()[start - 1] != u'"');
    if (name) {
        m_word = {start, word.size()};
        m_completer->setCompletionPrefix(word);
        const bool whole =
            m_completer->completionCount() == 1 && m_completer->currentCompletion() == word;
        if (m_completer->completionCount() > 0 && !whole) {
            m_completer->complete();
            return;
        }
    }
    m_completer->popup()->hide();
}

void DisplayFilterField::insert(const QString &name)
{
    // The word offered for, wherever the popup has left the cursor.
    QString text = m_field.text();
    if (m_word.first < 0 || m_word.first + m_word.second > text.size())
        return;
    text.replace(m_word.first, m_word.second, name);
    m_field.setText(text);
    m_field.setCursorPosition(int(m_word.first + name.size()));
    m_word = {-1, 0};
}

bool DisplayFilterField::read(std::optional<k4::DisplayFilter> &filter)
{
    filter.reset();
    if (m_field.text().trimmed().isEmpty()) {
        m_refusal.hide();
        return true;
    }
    k4::DisplayFilter::Refusal refusal;
    filter = k4::DisplayFilter::parse(m_field.text(), refusal);
    if (filter) {
        m_refusal.hide();
        return true;
    }
    m_refusal.setText(tr("column %1: %2").arg(refusal.column).arg(refusal.reason));
    m_refusal.show();
    m_field.setFocus();
    m_field.setCursorPosition(refusal.column - 1);
    return false;
}

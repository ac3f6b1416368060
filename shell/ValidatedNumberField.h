#pragma once

#include <QObject>

#include <cstdint>
#include <variant>

namespace k4 {
class MessagePresenter;
}
class QLineEdit;

// The refusal of a text that is no number of its type.
inline const QString kValueNotCorrect = QStringLiteral("value not correct");

// Keeps a variable that the dialog owns in step with a text box, at every change of the box's
// text: typed, pasted or set by the program. A text that converts is stored; an empty text
// leaves the variable alone; any other text is refused: the box shows the variable again and
// "value not correct" is shown once. Lives as a child of its box.
class ValidatedNumberField final : public QObject {
    Q_OBJECT

public:
    using Variable = std::variant<std::uint8_t *, std::int16_t *, std::int32_t *>;

    ValidatedNumberField(QLineEdit &box, Variable variable, k4::MessagePresenter &presenter);

private:
    void textChanged(const QString &text);

    QLineEdit &m_box;
    Variable m_variable;
    k4::MessagePresenter &m_presenter;
};

/*
 * Stores a text box's number through a typed pointer at each change, and restores the box from
 * that variable when the text does not convert.
 */
#include "ValidatedNumberField.h"

#include "MessagePresenter.h"
#include "NumberText.h"

#include <QLineEdit>

#include <type_traits>

ValidatedNumberField::ValidatedNumberField(QLineEdit &box, Variable variable,
                                           k4::MessagePresenter &presenter)
    : QObject(&box)
    , m_box(box)
    , m_variable(variable)
    , m_presenter(presenter)
{
    // textChanged, unlike textEdited, is also emitted for setText, so texts set by the program are
    // checked too.
    connect(&box, &QLineEdit::textChanged, this, &ValidatedNumberField::textChanged);
}

void ValidatedNumberField::textChanged(const QString &text)
{
    if (text.isEmpty())
        return;
    const bool stored = std::visit(
        [&text](auto *variable) {
            // The pointer's type picks the number type: 300 fits a std::int16_t variable but not a
            // std::uint8_t one.
            const auto value = k4::ParseNumber<std::remove_pointer_t<decltype(variable)>>(text);
            if (value)
                *variable = *value;
            return value.has_value();
        },
        m_variable);
    if (stored)
        return;
    // This change runs the handling again, nested; the decimal text converts to the same value.
    const auto current =
        std::visit([](auto *variable) { return std::int64_t(*variable); }, m_variable);
    m_box.setText(k4::DecimalText(current));
    m_presenter.showWithApplicationTitle(kValueNotCorrect);
}

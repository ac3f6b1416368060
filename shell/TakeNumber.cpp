/*
 * Parses a line edit's text as an integer and sends the operator back to the box when that fails.
 */
#include "TakeNumber.h"

#include "MessagePresenter.h"
#include "NumberText.h"
#include "ValidatedNumberField.h"

#include <QLineEdit>

template <typename T> std::optional<T> TakeNumber(QLineEdit &box, k4::MessagePresenter &presenter)
{
    const auto value = k4::ParseNumber<T>(box.text());
    if (!value) {
        presenter.showWithApplicationTitle(kValueNotCorrect);
        box.setFocus(Qt::OtherFocusReason);
        box.selectAll();
    }
    return value;
}

// The template's body is visible only here, so another number type needs an instantiation here and
// an extern declaration in the header.
template std::optional<std::uint8_t> TakeNumber<std::uint8_t>(QLineEdit &, k4::MessagePresenter &);
template std::optional<std::int16_t> TakeNumber<std::int16_t>(QLineEdit &, k4::MessagePresenter &);
template std::optional<std::int32_t> TakeNumber<std::int32_t>(QLineEdit &, k4::MessagePresenter &);

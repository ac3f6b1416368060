#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace k4 {
class MessagePresenter;
}
class QLineEdit;

// Converts a text that a press takes. A text that is no number of type T (the empty text
// included) is refused: "value not correct", the focus goes into its box with the text
// selected, and nothing is returned, so that the press ends before it changes or calls anything.
template <typename T> std::optional<T> TakeNumber(QLineEdit &box, k4::MessagePresenter &presenter);

extern template std::optional<std::uint8_t> TakeNumber<std::uint8_t>(QLineEdit &,
                                                                     k4::MessagePresenter &);
extern template std::optional<std::int16_t> TakeNumber<std::int16_t>(QLineEdit &,
                                                                     k4::MessagePresenter &);
extern template std::optional<std::int32_t> TakeNumber<std::int32_t>(QLineEdit &,
                                                                     k4::MessagePresenter &);

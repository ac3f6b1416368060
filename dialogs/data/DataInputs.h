#pragma once

#include <cstdint>
#include <optional>

namespace k4 {
class MessagePresenter;
}
class QComboBox;
class QLineEdit;

// The inputs that the twin dialogs share: the data block read and write dialogs bind their
// numbers as they are typed, the field read and write dialogs convert theirs at the press.

// The bound variables of a data block dialog; they live as long as the dialog.
struct DataBlockNumbers {
    std::int16_t blockNumber = 0;
    std::int16_t startNumber = 0;
    // The library may change it; the next press passes what it left, and the box shows it.
    std::int32_t amount = 0;
};

// Binds the three boxes to their variables and runs the initialisation: the type names, the
// text "BYTE", then "0" into each box, which stores 0 through its binding.
void BuildDataBlockInputs(QComboBox &ComboDatTyp, QLineEdit &txtblkNr, QLineEdit &txtStartNr,
                          QLineEdit &txtAmount, DataBlockNumbers &numbers,
                          k4::MessagePresenter &presenter);

// After a call: when the library left another amount than it was passed, the amount box shows
// it, so that the box shows what the next press passes.
void ShowAmountLeft(QLineEdit &txtAmount, std::int32_t passed, std::int32_t left);

// The numbers of one field access, taken from their boxes at the press.
struct FieldNumbers {
    std::int16_t blockNumber;
    std::int16_t startNumber;
    std::int32_t amount;
};

// The initialisation: the six area names with an empty text, "0" into each number box.
void BuildFieldInputs(QComboBox &ComboFieldTyp, QLineEdit &txtblkNr, QLineEdit &txtStartNr,
                      QLineEdit &txtAmount);

// Converts block, start and amount in this order; the first bad text is refused and ends it.
std::optional<FieldNumbers> TakeFieldNumbers(QLineEdit &txtblkNr, QLineEdit &txtStartNr,
                                             QLineEdit &txtAmount, k4::MessagePresenter &presenter);

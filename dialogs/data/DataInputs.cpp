/*
 * Sets up and reads the inputs shared by the data dialogs, in two styles. For data blocks, each
 * box gets a field object that stores into the caller's variables, which must therefore outlive
 * the boxes' use. For fields, nothing is bound, and the texts are converted together when asked
 * for.
 */
#include "DataInputs.h"

#include "DataTypes.h"
#include "FieldTypes.h"
#include "KeepTypedText.h"
#include "NumberText.h"
#include "TakeNumber.h"
#include "ValidatedNumberField.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

void PutZeros(QLineEdit &txtblkNr, QLineEdit &txtStartNr, QLineEdit &txtAmount)
{
    txtblkNr.setText(QStringLiteral("0"));
    txtStartNr.setText(QStringLiteral("0"));
    txtAmount.setText(QStringLiteral("0"));
}

} // namespace

void BuildDataBlockInputs(QComboBox &ComboDatTyp, QLineEdit &txtblkNr, QLineEdit &txtStartNr,
                          QLineEdit &txtAmount, DataBlockNumbers &numbers,
                          k4::MessagePresenter &presenter)
{
    KeepTypedText(ComboDatTyp);
    new ValidatedNumberField(txtblkNr, &numbers.blockNumber, presenter);
    new ValidatedNumberField(txtStartNr, &numbers.startNumber, presenter);
    new ValidatedNumberField(txtAmount, &numbers.amount, presenter);

    // The names go in before the text is set, because the first item added to an empty combo box
    // becomes current and would replace the text.
    ComboDatTyp.addItems(k4::DataTypeNames());
    ComboDatTyp.setEditText(QStringLiteral("BYTE"));
    PutZeros(txtblkNr, txtStartNr, txtAmount);
}

void ShowAmountLeft(QLineEdit &txtAmount, std::int32_t passed, std::int32_t left)
{
    // The bound field converts the decimal text back to the same number.
    if (left != passed)
        txtAmount.setText(k4::DecimalText(left));
}

void BuildFieldInputs(QComboBox &ComboFieldTyp, QLineEdit &txtblkNr, QLineEdit &txtStartNr,
                      QLineEdit &txtAmount)
{
    KeepTypedText(ComboFieldTyp);
    ComboFieldTyp.addItems(k4::FieldTypeNames());
    // Undoes the selection that adding the first name made.
    ComboFieldTyp.setCurrentIndex(-1);
    ComboFieldTyp.clearEditText();
    PutZeros(txtblkNr, txtStartNr, txtAmount);
}

std::optional<FieldNumbers> TakeFieldNumbers(QLineEdit &txtblkNr, QLineEdit &txtStartNr,
                                             QLineEdit &txtAmount, k4::MessagePresenter &presenter)
{
    // Each conversion runs only if the one before it succeeded, so a press with several bad texts
    // is refused for the first alone.
    const auto blockNumber = TakeNumber<std::int16_t>(txtblkNr, presenter);
    if (!blockNumber)
        return std::nullopt;
    const auto startNumber = TakeNumber<std::int16_t>(txtStartNr, presenter);
    if (!startNumber)
        return std::nullopt;
    const auto amount = TakeNumber<std::int32_t>(txtAmount, presenter);
    if (!amount)
        return std::nullopt;
    // Reached only with all three values present, so callers never see a partly filled set.
    return FieldNumbers{*blockNumber, *startNumber, *amount};
}

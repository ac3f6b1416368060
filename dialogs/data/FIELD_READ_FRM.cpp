/*
 * Converts the three number boxes at the press, passes them with an area code to the library and
 * shows the bytes that come back. Nothing is kept between presses, as buffer, length and numbers
 * are all local to the read.
 */
#include "FIELD_READ_FRM.h"
#include "ui_FIELD_READ_FRM.h"

#include "CallProfiles.h"
#include "DataInputs.h"
#include "FieldTypes.h"

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::field_read_ex6);

} // namespace

FIELD_READ_FRM::FIELD_READ_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox)
{
}

FIELD_READ_FRM::~FIELD_READ_FRM() = default;

void FIELD_READ_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->cmdFRead, &QPushButton::clicked, &window, [this] { read(); });
    BuildFieldInputs(*ui->ComboFieldTyp, *ui->txtblkNr, *ui->txtStartNr, *ui->txtAmount);
}

void FIELD_READ_FRM::read()
{
    k4::BufferOf<kProfile.entry> buffer{};
    std::int32_t spare = 0;
    const auto numbers =
        TakeFieldNumbers(*ui->txtblkNr, *ui->txtStartNr, *ui->txtAmount, services().presenter);
    if (!numbers)
        return;
    std::int32_t bufferLength = kProfile.bufferLength;
    // Cleared only after the numbers were accepted: a refused number leaves the earlier listing in
    // place, while a failed call leaves the box empty.
    ui->txtBuffer->clear();
    const std::uint8_t fieldTypeCode = k4::FieldTypeCodeOf(ui->ComboFieldTyp->currentText());

    const k4::CallResult call =
        services().library.field_read_ex6(fieldTypeCode, numbers->blockNumber, numbers->startNumber,
                                          numbers->amount, &bufferLength, buffer.data(), &spare);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    // The amount is the one typed, as the call has no means to change it here.
    ui->txtBuffer->setPlainText(k4::FieldText(buffer, fieldTypeCode, numbers->amount));
}

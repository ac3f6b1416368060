/*
 * Takes the numbers from their boxes at the press, fills a local buffer with the test pattern and
 * hands both to the library. The listing is made from that same buffer after the call, so it shows
 * what was sent and is no read back from the controller.
 */
#include "FIELD_WRITE_FRM.h"
#include "ui_FIELD_WRITE_FRM.h"

#include "CallProfiles.h"
#include "DataInputs.h"
#include "FieldTypes.h"
#include "TestPattern.h"

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::field_write_ex6);

} // namespace

FIELD_WRITE_FRM::FIELD_WRITE_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox, QPoint(579, 173))
{
}

FIELD_WRITE_FRM::~FIELD_WRITE_FRM() = default;

void FIELD_WRITE_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->cmdFRead, &QPushButton::clicked, &window, [this] { write(); });
    BuildFieldInputs(*ui->ComboFieldTyp, *ui->txtblkNr, *ui->txtStartNr, *ui->txtAmount);
}

void FIELD_WRITE_FRM::write()
{
    const auto numbers =
        TakeFieldNumbers(*ui->txtblkNr, *ui->txtStartNr, *ui->txtAmount, services().presenter);
    if (!numbers)
        return;
    std::int32_t bufferLength = kProfile.bufferLength;
    // Follows the conversion, so a refused number keeps the earlier listing. From here on, an
    // empty box means that the write did not succeed.
    ui->txtBuffer->clear();
    k4::BufferOf<kProfile.entry> buffer = k4::TestPattern();
    const std::uint8_t fieldTypeCode = k4::FieldTypeCodeOf(ui->ComboFieldTyp->currentText());

    const k4::CallResult call = services().library.field_write_ex6(
        fieldTypeCode, numbers->blockNumber, numbers->startNumber, numbers->amount, &bufferLength,
        buffer.data());
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    ui->txtBuffer->setPlainText(k4::FieldText(buffer, fieldTypeCode, numbers->amount));
}

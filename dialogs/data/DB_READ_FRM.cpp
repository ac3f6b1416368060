/*
 * Binds the number boxes to member variables when the window is built, so a press converts no
 * number itself and reads what the bindings stored. The press passes these numbers, a type code
 * and a local buffer to the library, then lists the buffer's content.
 */
#include "DB_READ_FRM.h"
#include "ui_DB_READ_FRM.h"

#include "CallProfiles.h"
#include "DataTypes.h"

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::db_read_ex6);

} // namespace

DB_READ_FRM::DB_READ_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox)
{
}

DB_READ_FRM::~DB_READ_FRM() = default;

void DB_READ_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->cmdDBRead, &QPushButton::clicked, &window, [this] { read(); });
    BuildDataBlockInputs(*ui->ComboDatTyp, *ui->txtblkNr, *ui->txtStartNr, *ui->txtAmount, numbers,
                         services().presenter);
}

void DB_READ_FRM::read()
{
    k4::BufferOf<kProfile.entry> buffer{};
    std::int32_t spare = 0;
    // The call receives this member's address, so the full length is set again before each call.
    bufferLength = kProfile.bufferLength;
    ui->txtBuffer->clear();
    if (const auto code = k4::DataTypeCodeOf(ui->ComboDatTyp->currentText()))
        dataTypeCode = *code;

    // Kept because the call may overwrite numbers.amount, and the comparison below needs the old
    // value.
    const std::int32_t passed = numbers.amount;
    const k4::CallResult call =
        services().library.db_read_ex6(numbers.blockNumber, dataTypeCode, numbers.startNumber,
                                       &numbers.amount, &bufferLength, buffer.data(), &spare);
    ShowAmountLeft(*ui->txtAmount, passed, numbers.amount);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    services().results.showOK();
    // Uses the amount as the call left it, not the one passed.
    ui->txtBuffer->setPlainText(k4::DataBlockText(buffer, dataTypeCode, numbers.amount));
}

/*
 * Sends a fixed byte pattern to a data block, with the block, start and amount that the bound
 * boxes stored while they were edited. The amount travels by address and comes back through the
 * same variable, which feeds both the amount box and the listing.
 */
#include "DB_WRITE_FRM.h"
#include "ui_DB_WRITE_FRM.h"

#include "CallProfiles.h"
#include "DataTypes.h"
#include "TestPattern.h"

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::db_write_ex6);

} // namespace

DB_WRITE_FRM::DB_WRITE_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox)
{
}

DB_WRITE_FRM::~DB_WRITE_FRM() = default;

void DB_WRITE_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->cmdDBRead, &QPushButton::clicked, &window, [this] { write(); });
    BuildDataBlockInputs(*ui->ComboDatTyp, *ui->txtblkNr, *ui->txtStartNr, *ui->txtAmount, numbers,
                         services().presenter);
}

void DB_WRITE_FRM::write()
{
    // A new copy for each press, so nothing carries over from an earlier one.
    k4::BufferOf<kProfile.entry> buffer = k4::TestPattern();
    std::int32_t bufferLength = kProfile.bufferLength;
    ui->txtBuffer->clear();
    // Unlike the read dialog, a text that matches no type sends 0 rather than an earlier code.
    const std::uint8_t dataTypeCode =
        k4::DataTypeCodeOf(ui->ComboDatTyp->currentText()).value_or(0);

    const std::int32_t passed = numbers.amount;
    const k4::CallResult call =
        services().library.db_write_ex6(numbers.blockNumber, dataTypeCode, numbers.startNumber,
                                        &numbers.amount, &bufferLength, buffer.data());
    // Stands before the success test, so the box follows the variable after a failed call too. If
    // 10 was passed and 4 came back, it shows 4.
    ShowAmountLeft(*ui->txtAmount, passed, numbers.amount);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    services().results.showOK();
    ui->txtBuffer->setPlainText(k4::DataBlockText(buffer, dataTypeCode, numbers.amount));
}

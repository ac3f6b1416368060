/*
 * Opens a connection from the typed station, slot, rack and connection number. The form keeps one
 * connectionRecord: the station and slot fields are bound to it when the window is built, while
 * the rack and connection number are read when IDOK is pressed. The library gets that same record,
 * and record() gives it to callers.
 */
#include "LOAD_FRM.h"

#include "KeepTypedText.h"
#include "NumberText.h"
#include "TakeNumber.h"
#include "ValidatedNumberField.h"
#include "ui_LOAD_FRM.h"

#include "CallProfiles.h"
#include <QDialog>

#include <algorithm>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::LoadConnection_ex6);

} // namespace

LOAD_FRM::LOAD_FRM(Services services)
    : DesignedForm(services, EscapeKey::HidesLikeCancel)
{
}

LOAD_FRM::~LOAD_FRM() = default;

const k4::ConnectionRecord &LOAD_FRM::record() const
{
    // A reference to the live record, not a copy: later edits show through it.
    return connectionRecord;
}

void LOAD_FRM::buildWindow(QDialog &window)
{
    KeepTypedText(*ui->ComboConNr);
    new ValidatedNumberField(*ui->STATIONADR, &connectionRecord.stationAddress[0],
                             services().presenter);
    new ValidatedNumberField(*ui->SLOTNO, &connectionRecord.slotNumber, services().presenter);
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { openConnection(); });
    QObject::connect(ui->IDCANCEL, &QPushButton::clicked, &window, [this] { hideWindow(); });

    for (int connectionNumber = 0; connectionNumber <= 63; ++connectionNumber)
        ui->ComboConNr->addItem(k4::DecimalText(connectionNumber));
    ui->ComboConNr->setCurrentIndex(0);
    ui->STATIONADR->setText(QStringLiteral("0"));
    ui->SLOTNO->setText(QStringLiteral("0"));
    ui->RACKNO->setText(QStringLiteral("0"));
}

void LOAD_FRM::openConnection()
{
    // Both texts are checked before the record is touched, so that a refusal changes nothing.
    const auto rackNumber = TakeNumber<std::uint8_t>(*ui->RACKNO, services().presenter);
    if (!rackNumber)
        return;
    // Read from the edit line, not the list index, so the combo box must be editable and a number
    // beyond the listed 0 to 63 can reach the library.
    const auto connectionNumber =
        TakeNumber<std::int16_t>(*ui->ComboConNr->lineEdit(), services().presenter);
    if (!connectionNumber)
        return;

    // These changes stay in the record even when the call below fails.
    connectionRecord.addressKind = 1;
    connectionRecord.rackNumber = *rackNumber;
    // Only the first address byte has a box; station 5 gives 5, then zeros.
    std::fill(connectionRecord.stationAddress.begin() + 1, connectionRecord.stationAddress.end(),
              std::uint8_t(0));
    const k4::CallResult call =
        services().library.LoadConnection_ex6(*connectionNumber, k4::kAccessPointName,
                                              k4::kConnectionRecordLength, connectionRecord.data());
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    services().results.showOK();
}

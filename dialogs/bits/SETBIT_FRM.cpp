/*
 * Writes one marker bit from what is typed in three boxes. A press of IDOK takes the bit number,
 * the byte number and the value in that order, and the first that does not convert ends the
 * attempt before the library is called.
 */
#include "SETBIT_FRM.h"

#include "TakeNumber.h"
#include "ui_SETBIT_FRM.h"

#include "CallProfiles.h"
#include <QDialog>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::mb_setbit_ex6);

} // namespace

SETBIT_FRM::SETBIT_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox)
{
}

SETBIT_FRM::~SETBIT_FRM() = default;

void SETBIT_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { setBit(); });

    // With these starting texts, IDOK pressed at once writes 0 to bit 0 of marker byte 0.
    ui->txtMbNr->setText(QStringLiteral("0"));
    ui->txtBitNr->setText(QStringLiteral("0"));
    ui->txtValue->setText(QStringLiteral("0"));
}

void SETBIT_FRM::setBit()
{
    k4::MessagePresenter &presenter = services().presenter;
    // The bit number is passed as typed (8 to 255 included): the library judges it.
    const auto bitNumber = TakeNumber<std::uint8_t>(*ui->txtBitNr, presenter);
    if (!bitNumber)
        return;
    const auto markerByteNumber = TakeNumber<std::int16_t>(*ui->txtMbNr, presenter);
    if (!markerByteNumber)
        return;
    // The box takes one character, so only a single digit converts.
    const auto typedValue = TakeNumber<std::uint8_t>(*ui->txtValue, presenter);
    if (!typedValue)
        return;
    // Every digit but 0 sets the bit: a typed 7 goes out as 1.
    const std::uint8_t value = *typedValue != 0 ? 1 : 0;

    const k4::CallResult call =
        services().library.mb_setbit_ex6(*markerByteNumber, *bitNumber, value);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    services().results.showOK();
}

#include "BITTEST_FRM.h"

#include "NumberText.h"
#include "TakeNumber.h"
#include "ui_BITTEST_FRM.h"

#include "CallProfiles.h"
#include <QDialog>

#include <algorithm>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::mb_bittest_ex6);

} // namespace

BITTEST_FRM::BITTEST_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox)
{
}

BITTEST_FRM::~BITTEST_FRM() = default;

void BITTEST_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { testBit(); });

    ui->txtMbNr->setText(QStringLiteral("0"));
    ui->txtBitNr->setText(QStringLiteral("0"));
}

void BITTEST_FRM::testBit()
{
    std::uint8_t bitValue = 0;
    k4::MessagePresenter &presenter = services().presenter;
    // The bit number is passed as typed (8 to 255 included): the library judges it.
    const auto bitNumber = TakeNumber<std::uint8_t>(*ui->txtBitNr, presenter);
    if (!bitNumber)
        return;
    const auto markerByteNumber = TakeNumber<std::int16_t>(*ui->txtMbNr, presenter);
    if (!markerByteNumber)
        return;

    const k4::CallResult call =
        services().library.mb_bittest_ex6(*markerByteNumber, *bitNumber, &bitValue);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    // The operator types one character here, but the library may hand back any byte: the box
    // widens to the whole decimal text, which the maximum length would otherwise cut.
    const QString shown = k4::DecimalText(bitValue);
    ui->txtValue->setMaxLength(std::max<qsizetype>(1, shown.size()));
    ui->txtValue->setText(shown);
}

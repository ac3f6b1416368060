/*
 * Makes two library calls in a row at one press, first for the order number and then for the
 * operating state, and puts each result into its own text box. The second call depends on the
 * first only in that a result without a code ends the press.
 */
#include "AG_INFO_FRM.h"
#include "ui_AG_INFO_FRM.h"

#include "CallProfiles.h"
#include "ControllerInfoRecord.h"
#include "NumberText.h"

namespace {

constexpr k4::CallProfile kInfo = k4::Profile(k4::Entry::as_info_ex6);
constexpr k4::CallProfile kState = k4::Profile(k4::Entry::as_zustand_ex6);

} // namespace

AG_INFO_FRM::AG_INFO_FRM(Services services)
    : DesignedForm(services, EscapeKey::HidesLikeCancel)
{
}

AG_INFO_FRM::~AG_INFO_FRM() = default;

void AG_INFO_FRM::buildWindow(QDialog &window)
{
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { read(); });
    QObject::connect(ui->IDCANCEL, &QPushButton::clicked, &window, [this] { hideWindow(); });
}

void AG_INFO_FRM::read()
{
    k4::ControllerInfoRecord record;
    std::int32_t spare = 0;
    std::uint8_t state = 0;

    const k4::CallResult info =
        services().library.as_info_ex6(std::int32_t(sizeof record), record.data(), &spare);
    // Takes the code without judging it, since succeeded() would end the press at a failure that
    // this dialog shows in its own way.
    const auto infoCode = services().results.store(info);
    if (!infoCode)
        return;
    // A failed order number is shown in its text box, not reported: the state is still read.
    if (kInfo.succeeded(*infoCode))
        ui->txtMLFB->setText(k4::OrderNumberText(record.bytes()));
    else
        ui->txtMLFB->setText(QStringLiteral("MLFB lesen nicht möglich"));

    const k4::CallResult stateCall = services().library.as_zustand_ex6(&state);
    // A failure here leaves the order number just shown and the earlier state text in place.
    if (!services().results.succeeded(stateCall, kState.successCodes()))
        return;
    ui->txtZustand->setText(k4::DecimalText(state));
}

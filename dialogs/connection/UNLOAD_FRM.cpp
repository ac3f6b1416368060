/*
 * Offers the connection numbers 0 to 63 in an editable combo box and, at each press of the button,
 * has the library unload the connection whose number stands there. A text that does not convert
 * ends the press before the library is called, and a failed call ends it without the closing
 * message.
 */
#include "UNLOAD_FRM.h"

#include "KeepTypedText.h"
#include "NumberText.h"
#include "TakeNumber.h"
#include "ui_UNLOAD_FRM.h"

#include "CallProfiles.h"
#include <QDialog>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::UnloadConnection_ex6);

} // namespace

UNLOAD_FRM::UNLOAD_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox, QPoint(521, 472))
{
}

UNLOAD_FRM::~UNLOAD_FRM() = default;

void UNLOAD_FRM::buildWindow(QDialog &window)
{
    KeepTypedText(*ui->ComboConNr);
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { unload(); });

    for (int connectionNumber = 0; connectionNumber <= 63; ++connectionNumber)
        ui->ComboConNr->addItem(k4::DecimalText(connectionNumber));
    ui->ComboConNr->setCurrentIndex(0);
}

void UNLOAD_FRM::unload()
{
    // An empty text closes connection 0.
    std::int16_t connectionNumber = 0;
    // Tested before the conversion, so that an empty text never reaches TakeNumber.
    if (!ui->ComboConNr->currentText().isEmpty()) {
        const auto typed =
            TakeNumber<std::int16_t>(*ui->ComboConNr->lineEdit(), services().presenter);
        if (!typed)
            return;
        connectionNumber = *typed;
    }

    const k4::CallResult call = services().library.UnloadConnection_ex6(connectionNumber);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    services().results.showLowerCaseOk();
}

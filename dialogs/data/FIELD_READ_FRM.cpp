#include "FIELD_READ_FRM.h"
#include "ui_FIELD_READ_FRM.h"

#include "DataBuffer.h"
#include "EditableComboBox.h"
#include "FieldTypes.h"
#include "PressInput.h"

FIELD_READ_FRM::FIELD_READ_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

FIELD_READ_FRM::~FIELD_READ_FRM() = default;

void FIELD_READ_FRM::buildWindow(QDialog &window)
{
    ui = std::make_unique<Ui::FIELD_READ_FRM>();
    ui->setupUi(&window);
    KeepTypedText(*ui->ComboFieldTyp);
    QObject::connect(ui->cmdFRead, &QPushButton::clicked, &window, [this] { read(); });

    ui->ComboFieldTyp->addItems(FieldTypeNames());
    ui->ComboFieldTyp->setCurrentIndex(-1);
    ui->ComboFieldTyp->clearEditText();
    ui->txtblkNr->setText(QStringLiteral("0"));
    ui->txtStartNr->setText(QStringLiteral("0"));
    ui->txtAmount->setText(QStringLiteral("0"));
}

void FIELD_READ_FRM::read()
{
    DataBuffer buffer{};
    std::int32_t spare = 0;
    MessagePresenter &presenter = services().presenter;
    const auto blockNumber = TakeNumber<std::int16_t>(*ui->txtblkNr, presenter);
    if (!blockNumber)
        return;
    const auto startNumber = TakeNumber<std::int16_t>(*ui->txtStartNr, presenter);
    if (!startNumber)
        return;
    const auto amount = TakeNumber<std::int32_t>(*ui->txtAmount, presenter);
    if (!amount)
        return;
    std::int32_t bufferLength = kOfferedBytes;
    ui->txtBuffer->clear();
    const std::uint8_t fieldTypeCode = FieldTypeCodeOf(ui->ComboFieldTyp->currentText());

    const CallResult call = services().library.field_read_ex6(
        fieldTypeCode, *blockNumber, *startNumber, *amount, &bufferLength, buffer.data(), &spare);
    if (!services().results.succeeded(call))
        return;
    ui->txtBuffer->setPlainText(FieldText(buffer, fieldTypeCode, *amount));
}

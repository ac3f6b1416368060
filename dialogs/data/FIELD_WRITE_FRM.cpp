#include "FIELD_WRITE_FRM.h"
#include "ui_FIELD_WRITE_FRM.h"

#include "DataBuffer.h"
#include "EditableComboBox.h"
#include "FieldTypes.h"
#include "PressInput.h"

FIELD_WRITE_FRM::FIELD_WRITE_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox, QPoint(579, 173))
{
}

FIELD_WRITE_FRM::~FIELD_WRITE_FRM() = default;

void FIELD_WRITE_FRM::buildWindow(QDialog &window)
{
    ui = std::make_unique<Ui::FIELD_WRITE_FRM>();
    ui->setupUi(&window);
    KeepTypedText(*ui->ComboFieldTyp);
    QObject::connect(ui->cmdFRead, &QPushButton::clicked, &window, [this] { write(); });

    ui->ComboFieldTyp->addItems(FieldTypeNames());
    ui->ComboFieldTyp->setCurrentIndex(-1);
    ui->ComboFieldTyp->clearEditText();
    ui->txtblkNr->setText(QStringLiteral("0"));
    ui->txtStartNr->setText(QStringLiteral("0"));
    ui->txtAmount->setText(QStringLiteral("0"));
}

void FIELD_WRITE_FRM::write()
{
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
    DataBuffer buffer = TestPattern();
    const std::uint8_t fieldTypeCode = FieldTypeCodeOf(ui->ComboFieldTyp->currentText());

    const CallResult call = services().library.field_write_ex6(
        fieldTypeCode, *blockNumber, *startNumber, *amount, &bufferLength, buffer.data());
    if (!services().results.succeeded(call))
        return;
    ui->txtBuffer->setPlainText(FieldText(buffer, fieldTypeCode, *amount));
}

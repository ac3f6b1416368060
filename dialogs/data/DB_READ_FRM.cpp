#include "DB_READ_FRM.h"
#include "ui_DB_READ_FRM.h"

#include "DataTypes.h"
#include "EditableComboBox.h"
#include "ValidatedNumberField.h"

DB_READ_FRM::DB_READ_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

DB_READ_FRM::~DB_READ_FRM() = default;

void DB_READ_FRM::buildWindow(QDialog &window)
{
    ui = std::make_unique<Ui::DB_READ_FRM>();
    ui->setupUi(&window);
    KeepTypedText(*ui->ComboDatTyp);
    MessagePresenter &presenter = services().presenter;
    new ValidatedNumberField(*ui->txtblkNr, &blockNumber, presenter);
    new ValidatedNumberField(*ui->txtStartNr, &startNumber, presenter);
    new ValidatedNumberField(*ui->txtAmount, &amount, presenter);
    QObject::connect(ui->cmdDBRead, &QPushButton::clicked, &window, [this] { read(); });

    ui->ComboDatTyp->addItems(DataTypeNames());
    ui->ComboDatTyp->setEditText(QStringLiteral("BYTE"));
    ui->txtblkNr->setText(QStringLiteral("0"));
    ui->txtStartNr->setText(QStringLiteral("0"));
    ui->txtAmount->setText(QStringLiteral("0"));
}

void DB_READ_FRM::read()
{
    DataBuffer buffer{};
    std::int32_t spare = 0;
    bufferLength = kOfferedBytes;
    ui->txtBuffer->clear();
    if (const auto code = DataTypeCodeOf(ui->ComboDatTyp->currentText()))
        dataTypeCode = *code;

    const CallResult call = services().library.db_read_ex6(
        blockNumber, dataTypeCode, startNumber, &amount, &bufferLength, buffer.data(), &spare);
    if (!services().results.succeeded(call))
        return;
    services().results.showOK();
    ui->txtBuffer->setPlainText(DataBlockText(buffer, dataTypeCode, amount));
}

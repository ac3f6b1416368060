#include "BST_DIAG_FRM.h"
#include "ui_BST_DIAG_FRM.h"

#include "BlockTypeCode.h"
#include "KeepTypedText.h"
#include "NumberText.h"
#include "TakeNumber.h"

#include <array>

BST_DIAG_FRM::BST_DIAG_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

BST_DIAG_FRM::~BST_DIAG_FRM() = default;

void BST_DIAG_FRM::buildWindow(QDialog &window)
{
    ui = std::make_unique<Ui::BST_DIAG_FRM>();
    ui->setupUi(&window);
    KeepTypedText(*ui->ComboBlkTyp);
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { read(); });

    ui->ComboBlkTyp->addItems(BlockTypeNames());
    // The first item added becomes current; the operator starts from an empty type.
    ui->ComboBlkTyp->setCurrentIndex(-1);
    ui->txtBlkNr->setText(QStringLiteral("0"));
}

void BST_DIAG_FRM::read()
{
    const std::int32_t blockTypeCode = BlockTypeCode(ui->ComboBlkTyp->currentText());
    const auto blockNumber = TakeNumber<std::int16_t>(*ui->txtBlkNr, services().presenter);
    if (!blockNumber)
        return;

    // One byte more than offered, so that the library's last byte is never the buffer's end.
    std::array<std::uint8_t, 257> buffer{};
    std::int32_t one = 1;
    std::int32_t bufferLength = 256;
    std::int32_t spare = 0;
    const CallResult call = services().library.bst_read_diag_ex6(
        blockTypeCode, *blockNumber, &one, &bufferLength, buffer.data(), &spare);
    // 28774: the time stamp is delivered, the block was changed since the controller started.
    if (!services().results.succeeded(call, {0, 28774}))
        return;

    ui->txtHour->setText(DecimalText(buffer[12]));
    ui->txtMin->setText(DecimalText(buffer[8]));
    ui->txtSec->setText(DecimalText(buffer[4]));
    ui->txtDay->setText(DecimalText(buffer[16]));
    ui->txtMon->setText(DecimalText(buffer[20]));
    ui->txtYear->setText(DecimalText(buffer[24] + 1900));
}

/*
 * Reads all statistics of a block type into one member buffer and then browses it without further
 * library calls. The read, next and previous steps share the buffer, its offered size and a byte
 * offset, and each ends in the same display method when there is a record to show.
 */
#include "BST_STAT_FRM.h"
#include "ui_BST_STAT_FRM.h"

#include "BlockTypeCode.h"
#include "CallProfiles.h"
#include "KeepTypedText.h"
#include "NumberText.h"
#include "StatRecord.h"

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::bst_read_stat_ex6);

} // namespace

BST_STAT_FRM::BST_STAT_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox, QPoint(333, 253))
{
}

BST_STAT_FRM::~BST_STAT_FRM() = default;

void BST_STAT_FRM::buildWindow(QDialog &window)
{
    KeepTypedText(*ui->ComboBlkTyp);
    QObject::connect(ui->cmdRead, &QPushButton::clicked, &window, [this] { read(); });
    QObject::connect(ui->cmdNext, &QPushButton::clicked, &window, [this] { next(); });
    QObject::connect(ui->cmpPrev, &QPushButton::clicked, &window, [this] { previous(); });

    // The buffer outlives the window but the position does not: a window built again starts at the
    // first record.
    recordOffset = 0;
    ui->ComboBlkTyp->addItems(k4::BlockTypeNames());
    // The first item added becomes current; the operator starts from an empty type.
    ui->ComboBlkTyp->setCurrentIndex(-1);
}

void BST_STAT_FRM::read()
{
    // Set before the call, so it also holds after a failed read.
    statSize = kProfile.bufferLength;
    const std::int32_t blockTypeCode = k4::BlockTypeCode(ui->ComboBlkTyp->currentText());
    const k4::CallResult call =
        services().library.bst_read_stat_ex6(blockTypeCode, statSize, statBuffer.data(), &spare);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    // The position reached before is kept: a new read shows the same record of the new data.
    ShowStatRecord();
}

void BST_STAT_FRM::next()
{
    // Moves first and tests the new position, then steps back if no record follows there. The
    // offset thus stays on a record boundary.
    recordOffset += k4::kStatRecordSize;
    if (k4::StatRecordFollows(statBuffer, recordOffset, statSize))
        ShowStatRecord();
    else
        recordOffset -= k4::kStatRecordSize;
}

void BST_STAT_FRM::previous()
{
    // At offset 0 the first record is already shown, and a step back would make the offset
    // negative.
    if (recordOffset <= 0)
        return;
    recordOffset -= k4::kStatRecordSize;
    ShowStatRecord();
}

void BST_STAT_FRM::ShowStatRecord()
{
    ui->lblBstNr->setText(QStringLiteral(" ") +
                          k4::DecimalText(k4::StatRecordBlockNumber(statBuffer, recordOffset)));
    ui->txtBuffer->setPlainText(k4::StatRecordText(statBuffer, recordOffset));
}

#include "BST_DIAG_FRM.h"
#include "ui_BST_DIAG_FRM.h"

#include "BlockTime.h"
#include "BlockTypeCode.h"
#include "CallProfiles.h"
#include "KeepTypedText.h"
#include "NumberText.h"
#include "TakeNumber.h"

#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::bst_read_diag_ex6);

// Makes the box at least wide enough to show the text whole, in its own font and style, so that
// it holds at any scale: as wide as the text and the room that the style and the line edit keep
// around it, not the style's preferred width for a box (which in the Windows styles is far more
// than six boxes of a date can have in the given width).
void showWhole(QLineEdit &box, const QString &text)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    option.rect = QRect(0, 0, 100, box.sizeHint().height());
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    // The line edit keeps 2 pixels free on either side of its text.
    box.setMinimumWidth(option.rect.width() - contents.width() + margins.left() + margins.right() +
                        4 + box.fontMetrics().horizontalAdvance(text));
}

} // namespace

BST_DIAG_FRM::BST_DIAG_FRM(Services services)
    : DesignedForm(services, EscapeKey::ClosesLikeCloseBox)
{
}

BST_DIAG_FRM::~BST_DIAG_FRM() = default;

void BST_DIAG_FRM::buildWindow(QDialog &window)
{
    KeepTypedText(*ui->ComboBlkTyp);
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { read(); });

    ui->ComboBlkTyp->addItems(k4::BlockTypeNames());
    // The first item added becomes current; the operator starts from an empty type.
    ui->ComboBlkTyp->setCurrentIndex(-1);
    ui->txtBlkNr->setText(QStringLiteral("0"));

    // The largest value each box can be given: a byte, and the year of the largest byte.
    for (QLineEdit *box : {ui->txtHour, ui->txtMin, ui->txtSec, ui->txtDay, ui->txtMon})
        showWhole(*box, k4::DecimalText(255));
    showWhole(*ui->txtYear, k4::DecimalText(255 + k4::BlockTime::kYearBase));
}

void BST_DIAG_FRM::read()
{
    const std::int32_t blockTypeCode = k4::BlockTypeCode(ui->ComboBlkTyp->currentText());
    const auto blockNumber = TakeNumber<std::int16_t>(*ui->txtBlkNr, services().presenter);
    if (!blockNumber)
        return;

    k4::BufferOf<kProfile.entry> buffer{};
    auto one = std::int32_t(kProfile.defaultScalar(k4::Params<kProfile.entry>::one));
    std::int32_t bufferLength = buffer.offered;
    std::int32_t spare = 0;
    const k4::CallResult call = services().library.bst_read_diag_ex6(
        blockTypeCode, *blockNumber, &one, &bufferLength, buffer.data(), &spare);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;

    ui->txtHour->setText(k4::DecimalText(buffer[k4::BlockTime::kHour]));
    ui->txtMin->setText(k4::DecimalText(buffer[k4::BlockTime::kMinute]));
    ui->txtSec->setText(k4::DecimalText(buffer[k4::BlockTime::kSecond]));
    ui->txtDay->setText(k4::DecimalText(buffer[k4::BlockTime::kDay]));
    ui->txtMon->setText(k4::DecimalText(buffer[k4::BlockTime::kMonth]));
    ui->txtYear->setText(k4::DecimalText(buffer[k4::BlockTime::kYear] + k4::BlockTime::kYearBase));
}

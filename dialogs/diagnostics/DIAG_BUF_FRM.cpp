#include "DIAG_BUF_FRM.h"
#include "ui_DIAG_BUF_FRM.h"

#include "CallProfiles.h"
#include "DiagnosticLines.h"

#include "ResultLines.h"

#include <QFontDatabase>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::read_diag_buf_ex6);

} // namespace

DIAG_BUF_FRM::DIAG_BUF_FRM(Services services)
    : DesignedForm(services, EscapeKey::HidesLikeCancel)
{
}

DIAG_BUF_FRM::~DIAG_BUF_FRM() = default;

void DIAG_BUF_FRM::buildWindow(QDialog &window)
{
    // The columns of a line are padded to fixed widths; they line up only in a fixed-pitch font.
    ui->lstDiagBuf->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MakeLinesCopyable(*ui->lstDiagBuf);
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { read(); });
    QObject::connect(ui->IDCANCEL, &QPushButton::clicked, &window, [this] { hideWindow(); });
}

void DIAG_BUF_FRM::read()
{
    k4::BufferOf<kProfile.entry> buffer{};
    std::int32_t count = 0;

    const k4::CallResult call =
        services().library.read_diag_buf_ex6(buffer.offered, buffer.data(), &count);
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    // Never emptied: each read goes below the earlier ones, all its lines in one step.
    AppendLines(*ui->lstDiagBuf, k4::DiagnosticLines(buffer, count));
}

/*
 * Asks the library for the block directory and turns the returned bytes and count into lines at
 * the end of the list. A failed call adds nothing and leaves the earlier lines as they are.
 */
#include "DB_BUCH_FRM.h"
#include "ui_DB_BUCH_FRM.h"

#include "CallProfiles.h"
#include "DirectoryLines.h"
#include "ResultLines.h"

#include <span>

namespace {

constexpr k4::CallProfile kProfile = k4::Profile(k4::Entry::db_buch_ex6);

} // namespace

DB_BUCH_FRM::DB_BUCH_FRM(Services services)
    : DesignedForm(services, EscapeKey::HidesLikeCancel)
{
}

DB_BUCH_FRM::~DB_BUCH_FRM() = default;

void DB_BUCH_FRM::buildWindow(QDialog &window)
{
    MakeLinesCopyable(*ui->ID_DBBUCH_LIST);
    QObject::connect(ui->IDOK, &QPushButton::clicked, &window, [this] { read(); });
    QObject::connect(ui->IDCANCEL, &QPushButton::clicked, &window, [this] { hideWindow(); });
}

void DB_BUCH_FRM::read()
{
    k4::BufferOf<kProfile.entry> buffer{};
    std::int32_t count = 0;

    const k4::CallResult call =
        services().library.db_buch_ex6(buffer.offered, buffer.data(), &count);
    // Tested before any line is made. Past it, only the part of the buffer offered to the library
    // is searched for entries, whatever count came back.
    if (!services().results.succeeded(call, kProfile.successCodes()))
        return;
    // Never emptied: each read goes below the earlier ones, all its lines in one step.
    AppendLines(*ui->ID_DBBUCH_LIST,
                k4::DirectoryLines(std::span(buffer).first(buffer.offered), count));
}

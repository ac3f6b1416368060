#include "DB_WRITE_FRM.h"

DB_WRITE_FRM::DB_WRITE_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void DB_WRITE_FRM::buildWindow(QDialog &) {}

#include "DB_READ_FRM.h"

DB_READ_FRM::DB_READ_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void DB_READ_FRM::buildWindow(QDialog &) {}

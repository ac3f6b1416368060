#include "DB_BUCH_FRM.h"

DB_BUCH_FRM::DB_BUCH_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void DB_BUCH_FRM::buildWindow(QDialog &) {}

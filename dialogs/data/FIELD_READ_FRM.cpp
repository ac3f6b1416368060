#include "FIELD_READ_FRM.h"

FIELD_READ_FRM::FIELD_READ_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void FIELD_READ_FRM::buildWindow(QDialog &) {}

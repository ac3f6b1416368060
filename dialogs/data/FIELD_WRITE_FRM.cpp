#include "FIELD_WRITE_FRM.h"

FIELD_WRITE_FRM::FIELD_WRITE_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void FIELD_WRITE_FRM::buildWindow(QDialog &) {}

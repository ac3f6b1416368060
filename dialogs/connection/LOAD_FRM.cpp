#include "LOAD_FRM.h"

LOAD_FRM::LOAD_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void LOAD_FRM::buildWindow(QDialog &) {}

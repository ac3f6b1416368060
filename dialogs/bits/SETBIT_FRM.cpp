#include "SETBIT_FRM.h"

SETBIT_FRM::SETBIT_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void SETBIT_FRM::buildWindow(QDialog &) {}

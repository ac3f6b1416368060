#include "DIAG_BUF_FRM.h"

DIAG_BUF_FRM::DIAG_BUF_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void DIAG_BUF_FRM::buildWindow(QDialog &) {}

#include "BITTEST_FRM.h"

BITTEST_FRM::BITTEST_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void BITTEST_FRM::buildWindow(QDialog &) {}

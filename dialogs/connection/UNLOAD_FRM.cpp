#include "UNLOAD_FRM.h"

UNLOAD_FRM::UNLOAD_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void UNLOAD_FRM::buildWindow(QDialog &) {}

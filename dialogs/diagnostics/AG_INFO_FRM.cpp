#include "AG_INFO_FRM.h"

AG_INFO_FRM::AG_INFO_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void AG_INFO_FRM::buildWindow(QDialog &) {}

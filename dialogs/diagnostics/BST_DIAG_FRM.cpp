#include "BST_DIAG_FRM.h"

BST_DIAG_FRM::BST_DIAG_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void BST_DIAG_FRM::buildWindow(QDialog &) {}

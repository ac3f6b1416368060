#include "BST_STAT_FRM.h"

BST_STAT_FRM::BST_STAT_FRM(Services services)
    : Form(services, EscapeKey::ClosesLikeCloseBox)
{
}

void BST_STAT_FRM::buildWindow(QDialog &) {}

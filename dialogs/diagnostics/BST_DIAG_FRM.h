#pragma once

#include "Form.h"

namespace Ui {
class BST_DIAG_FRM;
}

// The block diagnosis dialog: reads the date and time that the controller keeps for one block,
// chosen by type and number, into its six boxes.
class BST_DIAG_FRM final : public DesignedForm<Ui::BST_DIAG_FRM> {
public:
    explicit BST_DIAG_FRM(Services services);
    // Where the generated controls are complete.
    ~BST_DIAG_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();
};

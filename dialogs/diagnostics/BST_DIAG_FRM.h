#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class BST_DIAG_FRM;
}

// The block diagnosis dialog: reads the date and time that the controller keeps for one block,
// chosen by type and number, into its six boxes.
class BST_DIAG_FRM final : public Form {
public:
    explicit BST_DIAG_FRM(Services services);
    ~BST_DIAG_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    std::unique_ptr<Ui::BST_DIAG_FRM> ui;
};

#pragma once

#include "Form.h"

namespace Ui {
class DB_BUCH_FRM;
}

// The data block directory dialog: appends the numbers of the controller's data blocks to its
// list at every read.
class DB_BUCH_FRM final : public DesignedForm<Ui::DB_BUCH_FRM> {
public:
    explicit DB_BUCH_FRM(Services services);
    // Where the generated controls are complete.
    ~DB_BUCH_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();
};

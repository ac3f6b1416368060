#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class DB_BUCH_FRM;
}

// The data block directory dialog: appends the numbers of the controller's data blocks to its
// list at every read.
class DB_BUCH_FRM final : public Form {
public:
    explicit DB_BUCH_FRM(Services services);
    ~DB_BUCH_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    std::unique_ptr<Ui::DB_BUCH_FRM> ui;
};

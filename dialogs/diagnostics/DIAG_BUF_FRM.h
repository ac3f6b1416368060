#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class DIAG_BUF_FRM;
}

// The diagnostic buffer dialog: appends one line per entry of the controller's diagnostic
// buffer to its list at every read.
class DIAG_BUF_FRM final : public Form {
public:
    explicit DIAG_BUF_FRM(Services services);
    ~DIAG_BUF_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    std::unique_ptr<Ui::DIAG_BUF_FRM> ui;
};

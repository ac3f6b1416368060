#pragma once

#include "Form.h"

namespace Ui {
class DIAG_BUF_FRM;
}

// The diagnostic buffer dialog: appends one line per entry of the controller's diagnostic
// buffer to its list at every read.
class DIAG_BUF_FRM final : public DesignedForm<Ui::DIAG_BUF_FRM> {
public:
    explicit DIAG_BUF_FRM(Services services);
    // Where the generated controls are complete.
    ~DIAG_BUF_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();
};

#pragma once

#include "Form.h"

namespace Ui {
class AG_INFO_FRM;
}

// The controller information dialog: reads the controller's order number and its operating
// state with one press.
class AG_INFO_FRM final : public DesignedForm<Ui::AG_INFO_FRM> {
public:
    explicit AG_INFO_FRM(Services services);
    // Where the generated controls are complete.
    ~AG_INFO_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();
};

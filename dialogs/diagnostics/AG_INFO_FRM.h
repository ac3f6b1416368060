#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class AG_INFO_FRM;
}

// The controller information dialog: reads the controller's order number and its operating
// state with one press.
class AG_INFO_FRM final : public Form {
public:
    explicit AG_INFO_FRM(Services services);
    ~AG_INFO_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    std::unique_ptr<Ui::AG_INFO_FRM> ui;
};

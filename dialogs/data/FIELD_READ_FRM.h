#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class FIELD_READ_FRM;
}

// Reads a run of values from one memory area of the controller and shows them.
class FIELD_READ_FRM final : public Form {
public:
    explicit FIELD_READ_FRM(Services services);
    ~FIELD_READ_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    std::unique_ptr<Ui::FIELD_READ_FRM> ui;
};

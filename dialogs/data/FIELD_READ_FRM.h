#pragma once

#include "Form.h"

namespace Ui {
class FIELD_READ_FRM;
}

// Reads a run of values from one memory area of the controller and shows them.
class FIELD_READ_FRM final : public DesignedForm<Ui::FIELD_READ_FRM> {
public:
    explicit FIELD_READ_FRM(Services services);
    // Where the generated controls are complete.
    ~FIELD_READ_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();
};

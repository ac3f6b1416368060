#pragma once

#include "Form.h"

namespace Ui {
class FIELD_WRITE_FRM;
}

// Writes the test pattern into one memory area of the controller and shows the bytes handed over.
class FIELD_WRITE_FRM final : public DesignedForm<Ui::FIELD_WRITE_FRM> {
public:
    explicit FIELD_WRITE_FRM(Services services);
    // Where the generated controls are complete.
    ~FIELD_WRITE_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void write();
};

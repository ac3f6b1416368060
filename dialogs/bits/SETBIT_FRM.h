#pragma once

#include "Form.h"

namespace Ui {
class SETBIT_FRM;
}

// Sets one bit of one marker byte of the connected controller to 0 or 1.
class SETBIT_FRM final : public DesignedForm<Ui::SETBIT_FRM> {
public:
    explicit SETBIT_FRM(Services services);
    // Where the generated controls are complete.
    ~SETBIT_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void setBit();
};

#pragma once

#include "Form.h"

namespace Ui {
class BITTEST_FRM;
}

// Reads one bit of one marker byte of the connected controller and shows the value returned.
class BITTEST_FRM final : public DesignedForm<Ui::BITTEST_FRM> {
public:
    explicit BITTEST_FRM(Services services);
    // Where the generated controls are complete.
    ~BITTEST_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void testBit();
};

#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class BITTEST_FRM;
}

// Reads one bit of one marker byte of the connected controller and shows the value returned.
class BITTEST_FRM final : public Form {
public:
    explicit BITTEST_FRM(Services services);
    ~BITTEST_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void testBit();

    std::unique_ptr<Ui::BITTEST_FRM> ui;
};

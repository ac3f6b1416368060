#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class SETBIT_FRM;
}

// Sets one bit of one marker byte of the connected controller to 0 or 1.
class SETBIT_FRM final : public Form {
public:
    explicit SETBIT_FRM(Services services);
    ~SETBIT_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void setBit();

    std::unique_ptr<Ui::SETBIT_FRM> ui;
};

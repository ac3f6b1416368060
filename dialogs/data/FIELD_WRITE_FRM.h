#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class FIELD_WRITE_FRM;
}

// Writes the test pattern into one memory area of the controller and shows the bytes handed over.
class FIELD_WRITE_FRM final : public Form {
public:
    explicit FIELD_WRITE_FRM(Services services);
    ~FIELD_WRITE_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void write();

    std::unique_ptr<Ui::FIELD_WRITE_FRM> ui;
};

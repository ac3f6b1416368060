#pragma once

#include "DataInputs.h"
#include "Form.h"

#include <cstdint>

namespace Ui {
class DB_WRITE_FRM;
}

// Writes the test pattern into a data block and lists the bytes handed over.
class DB_WRITE_FRM final : public DesignedForm<Ui::DB_WRITE_FRM> {
public:
    explicit DB_WRITE_FRM(Services services);
    // Where the generated controls are complete.
    ~DB_WRITE_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void write();

    DataBlockNumbers numbers;
};

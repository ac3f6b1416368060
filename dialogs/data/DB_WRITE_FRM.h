#pragma once

#include "DataInputs.h"
#include "Form.h"

#include <cstdint>
#include <memory>

namespace Ui {
class DB_WRITE_FRM;
}

// Writes the test pattern into a data block and lists the bytes handed over.
class DB_WRITE_FRM final : public Form {
public:
    explicit DB_WRITE_FRM(Services services);
    ~DB_WRITE_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void write();

    std::unique_ptr<Ui::DB_WRITE_FRM> ui;

    DataBlockNumbers numbers;
};

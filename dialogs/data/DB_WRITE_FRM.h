#pragma once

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

    std::int16_t blockNumber = 0;
    std::int16_t startNumber = 0;
    // The library may change it; the next press passes what it left.
    std::int32_t amount = 0;
};

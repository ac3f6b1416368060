#pragma once

#include "CallProfiles.h"
#include "DataInputs.h"
#include "Form.h"

#include <cstdint>

namespace Ui {
class DB_READ_FRM;
}

// Reads bytes, words or double words of a data block and lists the bytes received.
class DB_READ_FRM final : public DesignedForm<Ui::DB_READ_FRM> {
public:
    explicit DB_READ_FRM(Services services);
    // Where the generated controls are complete.
    ~DB_READ_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    DataBlockNumbers numbers;
    // The code of the latest press whose type text matched; kept when a text matches none.
    std::uint8_t dataTypeCode = 0;
    std::int32_t bufferLength = k4::Profile(k4::Entry::db_read_ex6).bufferLength;
};

#pragma once

#include "DataBuffer.h"
#include "DataInputs.h"
#include "Form.h"

#include <cstdint>
#include <memory>

namespace Ui {
class DB_READ_FRM;
}

// Reads bytes, words or double words of a data block and lists the bytes received.
class DB_READ_FRM final : public Form {
public:
    explicit DB_READ_FRM(Services services);
    ~DB_READ_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();

    std::unique_ptr<Ui::DB_READ_FRM> ui;

    DataBlockNumbers numbers;
    // The code of the latest press whose type text matched; kept when a text matches none.
    std::uint8_t dataTypeCode = 0;
    std::int32_t bufferLength = DataBuffer::offered;
};

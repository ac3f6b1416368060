#pragma once

#include "Form.h"

#include <array>
#include <cstdint>

namespace Ui {
class BST_STAT_FRM;
}

// The block statistics dialog: reads the statistics of one block type and shows them record by
// record, browsed with Next and Prev.
class BST_STAT_FRM final : public DesignedForm<Ui::BST_STAT_FRM> {
public:
    explicit BST_STAT_FRM(Services services);
    // Where the generated controls are complete.
    ~BST_STAT_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void read();
    void next();
    void previous();
    void ShowStatRecord();

    // Never cleared: bytes that a read does not write keep what they held, also across the
    // close box. Far larger than offered, so that every record shown lies inside it.
    std::array<std::uint8_t, 65537> statBuffer{};
    // 0 until the first read, so that Next cannot move before there is anything to show.
    std::int32_t statSize = 0;
    std::int32_t recordOffset = 0;
    // The library receives it at every read; its value is the library's.
    std::int32_t spare = 0;
};

#pragma once

#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace k4 {

// The block types of the block diagnosis and block statistics dialogs, chosen by the exact text
// of their editable combo box.

// "DB", "FB", "FC", in the order of the combo box's list.
QStringList BlockTypeNames();

// 10 for "DB", 14 for "FB", 12 for "FC", compared case-sensitively; 0 for any other text (the
// empty text included), which the library receives like any code.
std::int32_t BlockTypeCode(QStringView text);

} // namespace k4

#pragma once

#include <QPoint>

class QWidget;

// Puts a window of a fixed place there when it fits on the screen at that place; otherwise moves
// it just enough to fit that screen's available area (at a larger scale, the same window takes
// more of the screen). A window larger than the area keeps its top-left corner on it.
void PlaceOnScreen(QWidget &window, QPoint place);

#pragma once

#include "MessagePresenter.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

// One message box as the operator saw it.
struct ShownBox {
    QString title;
    QString text;
    QString snapshot;        // what `snapshot` gave at that moment (the dialog's state)
    std::size_t callsBefore; // library calls made before the box appeared
};

// Records every box instead of showing it; each returns at once, as if confirmed. Tests,
// benchmarks and the screenshot program all use it.
class RecordingPresenter final : public k4::MessagePresenter {
public:
    void showMessage(const QString &title, const QString &text) override;

    std::vector<ShownBox> boxes;
    // The texts of the boxes shown so far, in order.
    QStringList texts() const;
    // Set by a test to capture what a dialog shows while a box is up.
    std::function<QString()> snapshot;
    // Set to count the library calls made so far.
    std::function<std::size_t()> callCount;
};

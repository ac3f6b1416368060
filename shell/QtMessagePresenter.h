#pragma once

#include "MessagePresenter.h"

// Shows each message in a real QMessageBox: no icon, an OK button only, plain text, owned by
// the window that is active (the modal dialog, else the main window).
class QtMessagePresenter final : public k4::MessagePresenter {
public:
    void showMessage(const QString &title, const QString &text) override;
};

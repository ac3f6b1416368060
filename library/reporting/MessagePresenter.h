#pragma once

#include <QString>

namespace k4 {

// The title of every message box that has none of its own.
inline const QString kApplicationTitle = QStringLiteral("K4 Test");

// Shows one modal message box (no icon, an OK button only) and returns when it is confirmed.
// Every box of the tool goes through it, so that tests can see each one.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void showMessage(const QString &title, const QString &text) = 0;

    void showWithApplicationTitle(const QString &text) { showMessage(kApplicationTitle, text); }
};

} // namespace k4

#pragma once

#include "CallWatcher.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The small window that appears while a call into the library's process has waited half a
// second: it names the entry point, counts the seconds, and its one button ends the library's
// process. It is the only window that takes input meanwhile.
class CallIndicator final : public QDialog, public k4::CallWatcher {
    Q_OBJECT

public:
    CallIndicator();

    void waitShown(const QString &entryPoint, std::function<void()> endProcess) override;
    void waited(int seconds) override;
    void waitEnded() override;
    bool takesInput(const QObject *receiver) const override;

protected:
    // Neither Escape nor the close box ends the wait; only the button does.
    void reject() override {}

private:
    QLabel *m_text;
    QPushButton *m_end;
    QString m_entryPoint;
    std::function<void()> m_endProcess;
};

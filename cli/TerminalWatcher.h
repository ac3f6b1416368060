#pragma once

#include "CallWatcher.h"

#include <QString>

#include <functional>

// What k4call says on standard error while a call waits for the library host: once, after
// kQuietSeconds without an answer and when no --timeout was given, which call waits and how to
// end it; while repeats run, what Ctrl+C does (the first ends the repeats after the call, the
// second ends the library's process, also before the wait was told).
class TerminalWatcher final : public k4::CallWatcher {
public:
    static constexpr int kQuietSeconds = 5;

    TerminalWatcher(bool timeoutGiven, std::function<void(const QString &)> tell);

    void waitShown(const QString &entryPoint, std::function<void()> endProcess) override;
    void waited(int seconds) override;
    void waitEnded() override;
    // Acts on the Ctrl+C counted since the last look.
    void stillWaiting() override { look(); }
    bool takesInput(const QObject *) const override { return false; }

private:
    void look();

    bool m_timeoutGiven;
    std::function<void(const QString &)> m_tell;
    QString m_what;
    std::function<void()> m_end;
    bool m_toldQuiet = false;
    int m_interruptsSeen = 0;
};

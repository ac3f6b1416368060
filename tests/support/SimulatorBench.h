#pragma once

// The dialogs' world against the real simulated controller: its binding, a recording presenter
// and the result reporting between them, with connection 1 opened as the connection dialog would.

#include "LibraryBinding.h"
#include "RecordingPresenter.h"
#include "ResultReporting.h"

#include "Form.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class SimulatorBench {
public:
    // The connection dialogs' test opens connection 1 itself, through the dialog.
    enum class Connection { Open, LeaveClosed };

    explicit SimulatorBench(Connection connection = Connection::Open);
    ~SimulatorBench();
    SimulatorBench(const SimulatorBench &) = delete;
    SimulatorBench &operator=(const SimulatorBench &) = delete;

    bool loaded() const { return bool(m_binding); }
    // Why the simulator did not load: the file and the folders searched.
    const QString &failure() const { return m_failure; }
    // The result of opening the connection; -1 when none was asked for or nothing loaded.
    std::int32_t opened() const { return m_opened; }

    // Only while loaded().
    k4::LibraryBinding &library() { return *m_binding; }
    k4::ResultReporting &results() { return *m_results; }
    Services services() { return {*m_binding, *m_results, presenter}; }

    // Shows the form's window, active, as TestBench::show does.
    QDialog &show(Form &form);

    RecordingPresenter presenter;

private:
    std::unique_ptr<k4::LibraryBinding> m_binding;
    QString m_failure;
    std::optional<k4::ResultReporting> m_results;
    std::int32_t m_opened = -1;
};

// Ends the test unless the simulator is loaded and connection 1 is open.
#define K4_REQUIRE_CONNECTION(bench)                                                               \
    QVERIFY2((bench).loaded(),                                                                     \
             qPrintable(QStringLiteral("the simulator did not load: ") + (bench).failure()));      \
    if ((bench).opened() != 0)                                                                     \
        QSKIP(qPrintable(                                                                          \
            QStringLiteral("the simulator refused the connection: %1").arg((bench).opened())));

#pragma once

// The dialogs' world against the real simulated controller: its binding, a recording presenter
// and the result reporting between them, with connection 1 opened as the connection dialog would.

#include "LibraryBinding.h"
#include "RecordingPresenter.h"
#include "ResultReporting.h"

#include "Form.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class ControllerSimulator {
public:
    ControllerSimulator()
    {
        LibraryBinding::Outcome outcome =
            LibraryBinding::load({QStringLiteral(K4_SIMULATOR_DIR)}, false);
        m_binding = std::move(outcome.binding);
        if (!m_binding)
            return;
        std::array<std::uint8_t, 9> record{2, 0, 0, 0, 0, 0, 1, 2, 0};
        m_opened = m_binding->LoadConnection_ex6(1, "K4ONLINE", 9, record.data()).code;
        m_results.emplace(*m_binding, presenter);
    }
    ~ControllerSimulator()
    {
        if (m_binding && m_opened == 0)
            m_binding->UnloadConnection_ex6(1);
    }
    ControllerSimulator(const ControllerSimulator &) = delete;
    ControllerSimulator &operator=(const ControllerSimulator &) = delete;

    bool loaded() const { return bool(m_binding); }
    // The result of opening the connection.
    std::int32_t opened() const { return m_opened; }
    Services services() { return {*m_binding, *m_results, presenter}; }

    RecordingPresenter presenter;

private:
    std::unique_ptr<LibraryBinding> m_binding;
    std::optional<ResultReporting> m_results;
    std::int32_t m_opened = -1;
};

// Ends the test unless the simulator is loaded and connection 1 is open.
#define K4_REQUIRE_CONNECTION(simulator)                                                           \
    QVERIFY2((simulator).loaded(), "the simulator did not load");                                  \
    if ((simulator).opened() != 0)                                                                 \
        QSKIP(qPrintable(QStringLiteral("the simulator refused the connection: %1")                \
                             .arg((simulator).opened())));

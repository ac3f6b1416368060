#include "SimulatorBench.h"

#include "TestBench.h"

#include <array>

SimulatorBench::SimulatorBench(Connection connection)
{
    LibraryBinding::Outcome outcome =
        LibraryBinding::load({QStringLiteral(K4_SIMULATOR_DIR)}, false);
    m_binding = std::move(outcome.binding);
    m_failure = outcome.failure;
    if (!m_binding)
        return;
    m_results.emplace(*m_binding, presenter);
    if (connection == Connection::LeaveClosed)
        return;
    std::array<std::uint8_t, 9> record{2, 0, 0, 0, 0, 0, 1, 2, 0};
    m_opened = m_binding->LoadConnection_ex6(1, "K4ONLINE", 9, record.data()).code;
}

SimulatorBench::~SimulatorBench()
{
    // Only what this bench opened, so that a later bench can open connection 1 again.
    if (m_binding && m_opened == 0)
        m_binding->UnloadConnection_ex6(1);
}

QDialog &SimulatorBench::show(Form &form)
{
    return ShowActive(form);
}

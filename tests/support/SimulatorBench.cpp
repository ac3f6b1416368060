/*
 * Loads the simulator, builds the result reporting on its binding, then opens connection 1; the
 * destructor closes it only after an open that gave 0.
 */
#include "SimulatorBench.h"

#include "TestBench.h"
#include "TestConnection.h"

SimulatorBench::SimulatorBench(Connection connection)
{
    k4::LibraryBinding::Outcome outcome =
        k4::LibraryBinding::load({{QStringLiteral(K4_SIMULATOR_DIR)}, false});
    m_binding = std::move(outcome.binding);
    m_failure = outcome.failure;
    // m_results refers to the binding, so without one it stays empty too.
    if (!m_binding)
        return;
    m_results.emplace(*m_binding, presenter);
    if (connection == Connection::LeaveClosed)
        return;
    m_opened = OpenTestConnection(*m_binding).code();
}

SimulatorBench::~SimulatorBench()
{
    // Only what this bench opened, so that a later bench can open connection 1 again.
    if (m_binding && m_opened == 0)
        CloseTestConnection(*m_binding);
}

QDialog &SimulatorBench::show(Form &form)
{
    return ShowActive(form);
}

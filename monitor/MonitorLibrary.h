#pragma once

#include "CommunicationLibrary.h"
#include "MessagePresenter.h"

#include <memory>

// The monitor's library: through a library host of its own by default, in the monitor itself
// with `inProcess`, the simulated controller with `simulator`, found as K4 Test finds it. Null
// after one box that says why it could not be loaded.
std::unique_ptr<CommunicationLibrary> StartMonitorLibrary(MessagePresenter &presenter,
                                                          bool simulator, bool inProcess);

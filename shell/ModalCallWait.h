#pragma once

#include "CallWait.h"

// The wait of the windowed programs: a nested event loop in which every window keeps painting
// and its timers run, while all input but the indicator's is dropped; the indicator appears
// after half a second and counts the call's seconds.
class ModalCallWait final : public k4::CallWait {
public:
    void wait(Waiting &waiting) override;
};

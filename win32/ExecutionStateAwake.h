#pragma once

#include <SystemAwake.h>

// Keeps the computer awake through the thread's execution state, which
// Windows' idle sleep respects until it is let go or the thread ends. The
// engine's thread, which calls Hold, is the one that holds it.
class ExecutionStateAwake final : public SystemAwake {
public:
    ~ExecutionStateAwake() override; // lets go

    void Hold(bool downloading) override;

private:
    bool m_held = false;
};

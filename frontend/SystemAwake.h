#pragma once

// Keeps the computer from going to sleep when idle while a download runs, so
// that an overnight download does not stop with it. Each system is asked in
// its own way.
class SystemAwake {
public:
    virtual ~SystemAwake() = default;

    // Asks the system not to sleep while `downloading`, and lets it again
    // when not; called at every status line, so it acts only on a change.
    virtual void Hold(bool downloading) = 0;
};

#pragma once

// The session-wide speed limits the user chose, in bytes per second; 0 is no
// limit.
struct RateLimits {
    int upload = 0;
    int download = 0;

    bool operator==(const RateLimits&) const = default;
};

#pragma once

// The session-wide speed limits the user chose, in bytes per second; 0 is no
// limit.
struct RateLimits {
    int upload = 0;
    int download = 0;

    bool operator==(const RateLimits&) const = default;
};

// The least upload limit the engine applies: below it the peers that trade
// pieces for pieces choke a download that gives them too little back
// (measured on a loopback swarm, BENCHMARKS.md).
inline constexpr int kUploadLimitFloor = 20'000;

// `limits` as the session applies them: an upload limit never below the floor.
inline RateLimits Applicable(RateLimits limits)
{
    if (limits.upload > 0 && limits.upload < kUploadLimitFloor)
        limits.upload = kUploadLimitFloor;
    return limits;
}

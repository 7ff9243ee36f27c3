#pragma once

#include <host/EngineHost.h>

#include <chrono>
#include <thread>

// True when a Wake from another thread ends the host's rest long before its
// interval: whether it lands before the rest begins or during it.
inline bool WakeFromAnotherThreadEndsTheRest(EngineHost& host)
{
    const auto started = std::chrono::steady_clock::now();
    std::thread waker([&host] { host.Wake(); });
    host.Rest(std::chrono::seconds(120));
    waker.join();
    return std::chrono::steady_clock::now() - started < std::chrono::seconds(60);
}

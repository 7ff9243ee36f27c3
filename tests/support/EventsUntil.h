#pragma once

#include <QCoreApplication>

#include <chrono>

// Runs this thread's Qt events until `done` holds, at most a generous while;
// returns whether it holds.
template <typename Condition>
bool ProcessEventsUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// A write of a state file on a thread of its own, waited for at most until a
// deadline: a disk that stalls (a network share gone, a disk asleep, a full
// thin volume) then holds neither the window nor the close. A write left
// behind ends on its own once the disk answers; it touches only what it was
// given, and its result goes with it.
template <class Result>
class BackgroundWrite {
public:
    explicit BackgroundWrite(std::function<Result()> write) : m_state(std::make_shared<State>())
    {
        std::thread([state = m_state, write = std::move(write)] {
            Result result = write();
            const std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->ended.notify_all();
        }).detach();
    }

    bool Done() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->result.has_value();
    }
    // The result, once the write has ended by `deadline`; none otherwise.
    std::optional<Result> WaitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ended.wait_until(lock, deadline, [&] { return m_state->result.has_value(); });
        return std::exchange(m_state->result, std::nullopt);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<Result> result;
    };
    std::shared_ptr<State> m_state;
};

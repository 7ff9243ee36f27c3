#pragma once

#include <string>
#include <utility>
#include <variant>

// Why a phase of a run did not do its part, as the user is told it: the
// status line. The details (paths, figures, the system's reason) have gone to
// the engine log by then.
struct Refusal {
    std::string status;
};

// What a phase of the engine's run gives back: its value, or the refusal that
// says why there is none. The one way the engine's phases fail; the driver
// turns a refusal into the run's outcome (RunOutcome.h). A phase with nothing
// to give back gives PhaseResult<>.
template <class T = std::monostate>
class PhaseResult {
public:
    PhaseResult(T value = {}) : m_result(std::move(value)) {}
    PhaseResult(Refusal refusal) : m_result(std::move(refusal)) {}

    explicit operator bool() const { return std::holds_alternative<T>(m_result); }
    T& operator*() { return std::get<T>(m_result); }
    T* operator->() { return &std::get<T>(m_result); }
    Refusal& refusal() { return std::get<Refusal>(m_result); }

private:
    std::variant<T, Refusal> m_result;
};

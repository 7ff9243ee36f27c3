#pragma once

#include <QApplication>
#include <QBasicTimer>
#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <string>

class QDialog;

// Plays the user of a modal dialog: a timer, which fires in every pass of the
// dialog's event processing (the engine's pump steps included), waits for each
// step's condition in turn and then performs its action from the event queue,
// as a real click would arrive. A step that waits too long fails the script
// and closes the dialog.
class DialogUser : public QObject {
public:
    explicit DialogUser(QDialog& dialog, std::chrono::seconds stepTimeout = std::chrono::seconds(180));

    // Adds a step: once `ready` holds, `act` runs.
    DialogUser& Then(std::string what, std::function<bool()> ready, std::function<void()> act = {});

    // Runs the dialog modally until it ends. Empty when every step was done,
    // otherwise the step that was still waited for.
    std::string Run();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    QDialog& m_dialog;
    const std::chrono::seconds m_stepTimeout;
    std::deque<Step> m_steps;
    std::chrono::steady_clock::time_point m_stepStart;
    std::string m_failure;
    QBasicTimer m_timer;
};

// Helpers for the steps.
class QAbstractButton;
void ClickLater(QAbstractButton* button);
void PressKeyLater(QWidget* target, int key);

// The modal window the user faces now, when it is a `Window`.
template <typename Window>
Window* ActiveModal()
{
    return qobject_cast<Window*>(QApplication::activeModalWidget());
}

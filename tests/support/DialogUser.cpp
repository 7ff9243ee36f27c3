/*
 * Polls a queue of steps from a timer while the dialog runs its modal loop. Run starts the timer
 * and enters the loop; each tick looks at the front step alone, and both the actions and the close
 * after a timeout go through the event queue.
 */
#include "DialogUser.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTimerEvent>

namespace {

constexpr int kTickMs = 10;

} // namespace

DialogUser::DialogUser(QDialog& dialog, std::chrono::seconds stepTimeout)
    : m_dialog(dialog), m_stepTimeout(stepTimeout)
{
}

DialogUser& DialogUser::Then(std::string what, std::function<bool()> ready, std::function<void()> act)
{
    m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
}

std::string DialogUser::Run()
{
    m_stepStart = std::chrono::steady_clock::now();
    m_timer.start(kTickMs, this);
    m_dialog.exec();
    m_timer.stop();
    // A timeout has already set its own message, so this covers a dialog that ended by itself.
    if (m_failure.empty() && !m_steps.empty())
        m_failure = "the dialog ended while waiting for: " + m_steps.front().what;
    return m_failure;
}

void DialogUser::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId() || m_steps.empty())
        return;
    Step& step = m_steps.front();
    if (!step.ready()) {
        if (std::chrono::steady_clock::now() - m_stepStart > m_stepTimeout) {
            m_failure = "timed out waiting for: " + step.what;
            m_steps.clear();
            QMetaObject::invokeMethod(&m_dialog, &QWidget::close, Qt::QueuedConnection);
        }
        return;
    }
    // Acting from the queue keeps this timer free to tick while the action
    // runs (a click on start runs the whole download).
    if (step.act)
        QMetaObject::invokeMethod(this, std::move(step.act), Qt::QueuedConnection);
    // Popped only after the action is moved out, as `step` refers into the queue. The next step's
    // time runs from here, even while the action is still running.
    m_steps.pop_front();
    m_stepStart = std::chrono::steady_clock::now();
}

void ClickLater(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void PressKeyLater(QWidget* target, int key)
{
    // The event queue takes ownership of posted events and deletes them.
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

/*
 * Carries prompts from a worker thread to the thread of m_home and blocks the worker until there
 * is an answer. The three message methods go through onHome, which queues the call and waits on
 * m_changed. Muting and releasing set flags under m_guard and wake the waiters, who then leave
 * with the fallback answer.
 */
#include "printing/relayprompter.h"

#include <QThread>

namespace kvitor {

// One call waiting for the interface thread. Shared by the caller and the queued call,
// either of which may give up on the other.
struct RelayPrompter::Pending {
    // All three fields are read and written under m_guard.
    bool done = false;
    bool abandoned = false;
    bool result = false;
};

RelayPrompter::RelayPrompter(Prompter& target)
    : m_target(target) {}

RelayPrompter::~RelayPrompter() {
    release();
}

void RelayPrompter::setMuted(bool muted) {
    {
        // Changing the flag under the lock keeps a waiter from missing it between testing its
        // condition and falling asleep.
        const std::lock_guard lock(m_guard);
        m_muted = muted;
    }
    m_changed.notify_all();
}

void RelayPrompter::release() {
    {
        const std::lock_guard lock(m_guard);
        m_released = true;
    }
    m_changed.notify_all();
}

bool RelayPrompter::silenced() const {
    const std::lock_guard lock(m_guard);
    return m_muted || m_released;
}

bool RelayPrompter::onHome(const std::function<bool()>& call, bool otherwise) {
    // On the home thread the call runs directly; queueing it and waiting would block the very
    // thread that has to run it.
    if (QThread::currentThread() == m_home.thread())
        return silenced() ? otherwise : call();
    auto pending = std::make_shared<Pending>();
    {
        const std::lock_guard lock(m_guard);
        if (m_muted || m_released)
            return otherwise;
    }
    QMetaObject::invokeMethod(
        &m_home,
        [this, pending, call] {
            {
                const std::lock_guard lock(m_guard);
                // Checked again because the caller may have left, or the relay been muted, while
                // the call sat in the queue.
                if (pending->abandoned || m_muted || m_released) {
                    pending->done = true;
                    m_changed.notify_all();
                    return;
                }
            }
            // Runs without the lock, so setMuted and release can still get through while a message
            // is open.
            const bool result = call();
            {
                const std::lock_guard lock(m_guard);
                pending->result = result;
                pending->done = true;
            }
            m_changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_guard);
    m_changed.wait(lock, [&] { return pending->done || m_muted || m_released; });
    if (!pending->done) {
        // Tells the queued call to show nothing if it has not started; if it is already running,
        // its result is ignored.
        pending->abandoned = true;
        return otherwise;
    }
    // A call that ran to its end counts even if the relay was muted meanwhile.
    return pending->result;
}

void RelayPrompter::error(const QString& caption, const QString& text) {
    // The returned values only satisfy onHome's signature; a plain message has no answer.
    onHome(
        [this, caption, text] {
            m_target.error(caption, text);
            return true;
        },
        false);
}

void RelayPrompter::information(const QString& caption, const QString& text) {
    onHome(
        [this, caption, text] {
            m_target.information(caption, text);
            return true;
        },
        false);
}

bool RelayPrompter::question(const QString& caption, const QString& text) {
    return onHome([this, caption, text] { return m_target.question(caption, text); }, false);
}

} // namespace kvitor

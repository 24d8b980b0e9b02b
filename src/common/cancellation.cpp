/*
 * Lets one thread stop work on another: a thread-local pointer set by Scope tells StopAction which
 * cancellation to register with, and m_guard orders registering, cancelling and removal, so that
 * an action runs at most once.
 */
#include "common/cancellation.h"

namespace kvitor {

namespace {

thread_local Cancellation* currentOnThread = nullptr;

} // namespace

void Cancellation::cancel() {
    // Held while the actions run, so that a StopAction ending meanwhile waits for its own.
    const std::lock_guard lock(m_guard);
    if (m_cancelled)
        return;
    m_cancelled = true;
    // The mutex is not recursive, so an action must not call cancelled() on this object or end its
    // own StopAction: it would deadlock.
    for (auto& [id, stop] : m_actions)
        stop();
    m_actions.clear();
}

bool Cancellation::cancelled() const {
    const std::lock_guard lock(m_guard);
    return m_cancelled;
}

Cancellation* Cancellation::current() {
    return currentOnThread;
}

bool Cancellation::currentCancelled() {
    return currentOnThread != nullptr && currentOnThread->cancelled();
}

Cancellation::Scope::Scope(Cancellation& cancellation)
    : m_previous(currentOnThread) {
    currentOnThread = &cancellation;
}

Cancellation::Scope::~Scope() {
    currentOnThread = m_previous;
}

Cancellation::StopAction::StopAction(std::function<void()> stop)
    : m_cancellation(currentOnThread) {
    if (m_cancellation == nullptr)
        return;
    std::unique_lock lock(m_cancellation->m_guard);
    if (m_cancellation->m_cancelled) {
        // Unlocked first so that stop() runs without the mutex; the null pointer then makes the
        // destructor skip the erase.
        lock.unlock();
        m_cancellation = nullptr;
        stop();
        return;
    }
    m_id = m_cancellation->m_nextId++;
    m_cancellation->m_actions.emplace(m_id, std::move(stop));
}

Cancellation::StopAction::~StopAction() {
    if (m_cancellation == nullptr)
        return;
    const std::lock_guard lock(m_cancellation->m_guard);
    m_cancellation->m_actions.erase(m_id);
}

} // namespace kvitor

#pragma once

#include <functional>
#include <map>
#include <mutex>

namespace kvitor {

// A way to give up work running on another thread. The work makes its cancellation
// current on its thread (Scope); whatever it waits on meanwhile (an office process)
// registers how to end that wait (StopAction). cancel() may come from any thread: it
// marks the work as cancelled and runs every stop action registered at that moment.
class Cancellation {
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Marks the work as cancelled and runs the registered stop actions on the calling
    // thread, once each. A stop action must be quick and must not block.
    void cancel();
    bool cancelled() const;

    // The cancellation made current on the calling thread; null when there is none.
    static Cancellation* current();
    // Whether the work on the calling thread has been cancelled.
    static bool currentCancelled();

    // Makes the cancellation current on the calling thread while it lives.
    class Scope {
    public:
        explicit Scope(Cancellation& cancellation);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Cancellation* m_previous;
    };

    // While it lives, cancel() of the current cancellation runs `stop`; made after the
    // cancel, it runs `stop` at once. Without a current cancellation it does nothing.
    // Its end waits for a stop action that is running on another thread.
    class StopAction {
    public:
        explicit StopAction(std::function<void()> stop);
        ~StopAction();
        StopAction(const StopAction&) = delete;
        StopAction& operator=(const StopAction&) = delete;

    private:
        Cancellation* m_cancellation;
        int m_id = 0;
    };

private:
    mutable std::mutex m_guard;
    bool m_cancelled = false;
    int m_nextId = 1;
    std::map<int, std::function<void()>> m_actions;
};

} // namespace kvitor

#pragma once

#include "common/prompter.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kvitor {

// The prompter of work that runs on another thread: every message is shown by the
// target prompter on the thread that made the relay (the interface thread), one at a
// time, while the calling thread waits until it has been closed or answered. Called on
// the interface thread itself, it shows the message directly.
//
// Muted, it shows nothing: messages are dropped and questions answered No, and a caller
// already waiting returns at once. Released (the program ends), it stays muted for good.
class RelayPrompter final : public Prompter {
public:
    explicit RelayPrompter(Prompter& target);
    ~RelayPrompter() override;
    RelayPrompter(const RelayPrompter&) = delete;
    RelayPrompter& operator=(const RelayPrompter&) = delete;

    void error(const QString& caption, const QString& text) override;
    void information(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;

    void setMuted(bool muted);
    // Mutes for good and frees every waiting caller; before the target goes.
    void release();

    // Runs `call` on the interface thread and gives its result, waiting for it; gives
    // `otherwise` when muted or released meanwhile.
    bool onHome(const std::function<bool()>& call, bool otherwise);

private:
    struct Pending;
    bool silenced() const;

    Prompter& m_target;
    QObject m_home; // lives on the interface thread; queued calls run there
    mutable std::mutex m_guard;
    std::condition_variable m_changed;
    bool m_muted = false;
    bool m_released = false;
};

} // namespace kvitor

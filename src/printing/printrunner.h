#pragma once

#include "common/cancellation.h"
#include "taxform/paymentform.h"
#include "taxform/printprogresssource.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace kvitor {

class RelayPrompter;

// Runs the prints of a print handler on one worker thread of its own, so that the
// interface thread never waits on an office application. One print at a time: a request
// that comes while a print runs is ignored. The handler must show its messages through
// `relay`, which brings them to the interface thread one at a time and lets the worker
// wait for each answer.
//
// A print can be given up (cancel()): its Cancellation ends the office process it waits
// on, and whatever it would still tell the user is dropped; nothing is reported as
// printed. The runner is made and used on the interface thread and must outlive every
// window that prints with it; its end gives up a running print and waits for the worker.
class PrintRunner final : public PrintProgressSource, public PrintHandler {
    Q_OBJECT
public:
    // What the worker thread needs before its first print (COM on Windows); the value is
    // kept until the thread ends. Null: nothing.
    using ThreadSetup = std::function<std::shared_ptr<void>()>;

    PrintRunner(PrintHandler& handler, RelayPrompter& relay, ThreadSetup setup = {},
                QObject* parent = nullptr);
    ~PrintRunner() override;

    // As start(), for whoever holds only the print handler.
    void print(const PrintRequest& request) override { start(request); }

    // Starts the print in the background; gives its number, or 0 when a print runs
    // already and this one is ignored. The request's previewNow is called on the
    // interface thread, until the job is detached.
    quint64 start(const PrintRequest& request) override;

    // Whether a print runs (started and not yet finished), and its number, or 0.
    bool busy() const override { return m_running != nullptr; }
    quint64 runningJob() const override;

    // Gives up the running print: ends the office process it waits on and drops what it
    // would still show. finished() follows once the worker is free again.
    void cancel() override;

    // The window that asked for the job is gone: the print goes on, and reading the preview
    // switch again gives the value at the press.
    void detach(quint64 job) override;

    // How long a print runs before slow() is signalled; one second unless set.
    void setSlowAfter(std::chrono::milliseconds after) { m_slowAfter = after; }

private:
    struct Job;
    void jobDone(quint64 job);

    PrintHandler& m_handler;
    RelayPrompter& m_relay;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr; // lives on m_thread
    std::shared_ptr<Job> m_running;
    quint64 m_lastJob = 0;
    std::chrono::milliseconds m_slowAfter = std::chrono::seconds(1);
};

} // namespace kvitor

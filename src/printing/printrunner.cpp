#include "printing/printrunner.h"

#include "printing/relayprompter.h"

#include <QTimer>

namespace kvitor {

namespace {

// The worker: runs the setup first and keeps its value until the thread's loop ends.
class WorkerThread final : public QThread {
public:
    explicit WorkerThread(PrintRunner::ThreadSetup setup)
        : m_setup(std::move(setup)) {}

protected:
    void run() override {
        const std::shared_ptr<void> prepared = m_setup ? m_setup() : nullptr;
        exec();
    }

private:
    PrintRunner::ThreadSetup m_setup;
};

} // namespace

struct PrintRunner::Job {
    quint64 id = 0;
    Cancellation cancellation;
    // Read and written on the interface thread only.
    bool attached = true;
    bool preview = false;
    std::function<bool()> previewNow;
};

PrintRunner::PrintRunner(PrintHandler& handler, RelayPrompter& relay, ThreadSetup setup,
                         QObject* parent)
    : PrintProgressSource(parent)
    , m_handler(handler)
    , m_relay(relay)
    , m_thread(new WorkerThread(std::move(setup)))
    , m_worker(new QObject) {
    m_thread->setObjectName(QStringLiteral("print"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

PrintRunner::~PrintRunner() {
    // The running print ends quickly once its office is gone; a question it waits on is
    // answered No and nothing more is shown.
    if (m_running)
        m_running->cancellation.cancel();
    m_relay.release();
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

quint64 PrintRunner::runningJob() const {
    return m_running ? m_running->id : 0;
}

quint64 PrintRunner::start(const PrintRequest& request) {
    if (m_running)
        return 0;
    auto job = std::make_shared<Job>();
    job->id = ++m_lastJob;
    job->preview = request.preview;
    job->previewNow = request.previewNow;
    m_running = job;
    m_relay.setMuted(false);

    PrintRequest work = request;
    // The window's switch is read on the interface thread, where the window lives.
    work.previewNow = [this, job] {
        return m_relay.onHome(
            [job] { return job->attached && job->previewNow ? job->previewNow() : job->preview; },
            job->preview);
    };
    QMetaObject::invokeMethod(
        m_worker,
        [this, job, work] {
            {
                const Cancellation::Scope scope(job->cancellation);
                if (!job->cancellation.cancelled())
                    m_handler.print(work);
            }
            QMetaObject::invokeMethod(
                this, [this, id = job->id] { jobDone(id); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    QTimer::singleShot(m_slowAfter, this, [this, id = job->id] {
        if (m_running && m_running->id == id && !m_running->cancellation.cancelled())
            Q_EMIT slow(id);
    });
    Q_EMIT started(job->id);
    return job->id;
}

void PrintRunner::cancel() {
    if (!m_running)
        return;
    m_relay.setMuted(true);
    m_running->cancellation.cancel();
}

void PrintRunner::detach(quint64 job) {
    if (m_running && m_running->id == job)
        m_running->attached = false;
}

void PrintRunner::jobDone(quint64 id) {
    if (!m_running || m_running->id != id)
        return;
    const bool cancelled = m_running->cancellation.cancelled();
    m_running.reset();
    Q_EMIT finished(id, cancelled);
}

} // namespace kvitor

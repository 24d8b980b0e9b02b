#pragma once

#include "taxform/paymentform.h"

#include <QObject>

namespace kvitor {

// Prints that run in the background, as a tax form window follows them: it starts one,
// asks whether one runs, gives it up, and hears when one is slow and when it ends. Made
// and used on the interface thread.
class PrintProgressSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the print in the background; gives its number, or 0 when a print runs
    // already and this one is ignored.
    virtual quint64 start(const PrintRequest& request) = 0;
    // Whether a print runs, and its number, or 0.
    virtual bool busy() const = 0;
    virtual quint64 runningJob() const = 0;
    // Gives up the running print; finished() follows.
    virtual void cancel() = 0;
    // The window that asked for the job is gone: the print goes on without it.
    virtual void detach(quint64 job) = 0;

Q_SIGNALS:
    // The job has been handed to the worker.
    void started(quint64 job);
    // The job is still running after the slow interval.
    void slow(quint64 job);
    // The job has ended; cancelled when it was given up.
    void finished(quint64 job, bool cancelled);
};

} // namespace kvitor

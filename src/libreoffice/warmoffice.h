#pragma once

#include "common/result.h"
#include "libreoffice/guardedprocess.h"

#include <QProcessEnvironment>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QTemporaryDir;

namespace kvitor {

namespace uno {
class OfficeClient;
}

// One headless LibreOffice kept running for the whole program, so that a print costs a
// document load rather than an office start. It has a private profile (kept between
// prints, removed with the office, and holding the office's temporary files) and accepts
// UNO connections on a private pipe only, a socket that only the user can open; the UNO
// side lives in the module libkvitor_uno.so. It never outlives the program: however the
// program ends, a guard (GuardedProcess) ends the office and removes its profile and pipe.
//
// An office started by prewarm() is warmed up on a thread of its own: the module is
// loaded, the pipe connected once it answers, and a tiny word document and workbook (in
// the office's private folder) are opened hidden and closed, so that the first print
// finds the word processor, the spreadsheet and their filters loaded. Nothing of that is
// ever printed and a failed warm-up is only logged; a print that comes meanwhile takes
// over after the warm-up's current step.
//
// A dead or hung office is ended and replaced by a fresh one, and only when the fresh one
// fails too does the print fail. Where the module cannot be loaded, or no office ever
// answers on the pipe, print() says so by giving no status, and the caller prints the
// way it did without a warm office. The destructor ends the office and removes its profile.
//
// Thread-safe: prewarm() may come from the interface thread while a print runs elsewhere.
class WarmOffice {
public:
    struct Settings {
        // How long a freshly started office may take to answer on its pipe.
        std::chrono::milliseconds startLimit = std::chrono::seconds(30);
        // How long one print in a running office may take before it counts as hung.
        std::chrono::milliseconds callLimit = std::chrono::seconds(60);
        // The UNO module; by default the one beside the running program.
        QString module = defaultModule();
    };

    WarmOffice();
    explicit WarmOffice(Settings settings);
    ~WarmOffice();
    WarmOffice(const WarmOffice&) = delete;
    WarmOffice& operator=(const WarmOffice&) = delete;

    // Starts the office (the `soffice` at officePath) in the background unless it runs
    // already, and its warm-up; returns at once. Does nothing while a print is under way.
    void prewarm(const QString& officePath, const QProcessEnvironment& environment);

    // Waits at most `limit` for the warm-up started by prewarm() to end; gives whether it
    // warmed the office up (false also when a print took over first). For tests and
    // measurements.
    bool waitForWarmUp(std::chrono::milliseconds limit);

    // Prints the file on the default printer through the warm office, starting it first
    // when needed; returns once the job has been handed to the printing system. No value:
    // there is no working UNO here, print without the warm office.
    std::optional<Status> print(const QString& officePath, const QProcessEnvironment& environment,
                                const QString& path);

    // What print() gives when the print was given up (common/cancellation.h): the office
    // is ended then and started afresh by the next print.
    static QString cancelledMessage();

    // The process group of the running office (0 when there is none), for tests and
    // measurements.
    qint64 processGroup() const;
    // The profile folder of the running office; empty when there is none.
    QString profile() const;

    // libkvitor_uno.so beside the running program.
    static QString defaultModule();

    // The socket LibreOffice makes for the pipe of that name.
    static QString pipeSocket(const QString& pipe);

private:
    enum class Outcome { Printed, NotReached, Lost, TimedOut, LoadFailed, PrintFailed };
    struct Attempt {
        Outcome outcome = Outcome::NotReached;
        QString detail;
    };

    bool loadClient(const QString& officePath);
    bool running() const;
    bool start(const QString& officePath, const QProcessEnvironment& environment);
    void stop();
    Attempt printOnce(const QString& path);
    void warmUp(qint64 group, const QString& officePath);
    bool warmUpSteps(std::unique_lock<std::mutex>& lock, qint64 group, const QString& officePath);
    bool warmUpGivenUp(qint64 group) const;
    Error messageFor(const Attempt& attempt, const QString& path) const;

    Settings m_settings;
    mutable std::mutex m_guard;
    bool m_usable = true;
    std::unique_ptr<uno::OfficeClient> m_client;
    std::unique_ptr<QTemporaryDir> m_profile;
    QString m_pipe;
    GuardedProcess m_process;
    qint64 m_group = 0;
    bool m_connected = false;

    // The warm-up: its thread, whether it still runs, and whether it warmed the office.
    std::thread m_warmer;
    std::condition_variable m_warmUpChanged;
    std::atomic<bool> m_warming = false;
    bool m_warmedUp = false;
    // The office being warmed up, for a print given up while it waits for the warm-up.
    std::atomic<qint64> m_warmGroup = 0;
    // Prints waiting for m_guard: the warm-up gives way to them.
    std::atomic<int> m_printsWaiting = 0;
    std::atomic<bool> m_ending = false;
};

} // namespace kvitor

#include "libreoffice/warmoffice.h"

#include "common/cancellation.h"
#include "libreoffice/boundedprocess.h"
#include "libreoffice/officemessages.h"
#include "libreoffice/unoclient.h"
#include "libreoffice/warmupdocuments.h"
#include "office/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

constexpr auto groupEndLimit = std::chrono::seconds(5);
constexpr auto connectPause = std::chrono::milliseconds(25);

// Runs `onExpiry` on a thread of its own once `limit` has passed, unless stopped before.
// A print blocked in a call to a hung office is freed by ending the office.
class Watchdog {
public:
    template <typename F>
    Watchdog(std::chrono::milliseconds limit, F onExpiry)
        : m_thread([this, limit, onExpiry] {
            std::unique_lock lock(m_guard);
            if (!m_stop.wait_for(lock, limit, [this] { return m_stopped; })) {
                m_fired = true;
                lock.unlock();
                onExpiry();
            }
        }) {}
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void stop() {
        {
            const std::lock_guard lock(m_guard);
            m_stopped = true;
        }
        m_stop.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool fired() {
        const std::lock_guard lock(m_guard);
        return m_fired;
    }

private:
    std::mutex m_guard;
    std::condition_variable m_stop;
    bool m_stopped = false;
    bool m_fired = false;
    std::thread m_thread;
};

// LibreOffice's "program" folder, where the office keeps fundamentalrc and its types.
QString officeProgramDir(const QString& officePath) {
    return QFileInfo(QFileInfo(officePath).canonicalFilePath()).absolutePath();
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The module stays loaded and its client alive until the process ends: UNO's threads may
// still run code of it. Kept reachable, so that a leak checker does not count it.
void retireClient(std::unique_ptr<uno::OfficeClient> client) {
    static std::mutex guard;
    static auto* retired = new std::vector<std::unique_ptr<uno::OfficeClient>>();
    const std::lock_guard lock(guard);
    retired->push_back(std::move(client));
}

} // namespace

WarmOffice::WarmOffice()
    : WarmOffice(Settings{}) {}

WarmOffice::WarmOffice(Settings settings)
    : m_settings(std::move(settings)) {}

WarmOffice::~WarmOffice() {
    // A warm-up still under way is given up; a call of it into the office returns once
    // the office is ended.
    m_ending = true;
    m_warmUpChanged.notify_all();
    if (m_warming) {
        if (const qint64 group = m_warmGroup; group > 0) {
            killProcessGroup(group);
        }
    }
    if (m_warmer.joinable()) {
        m_warmer.join();
    }
    const std::lock_guard lock(m_guard);
    stop();
    retireClient(std::move(m_client));
}

QString WarmOffice::defaultModule() {
    // Without an application object (test programs), the executable's own folder.
    const QString dir =
        QCoreApplication::instance() != nullptr
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).absolutePath();
    return QDir(dir).filePath(u"libkvitor_uno.so"_s);
}

qint64 WarmOffice::processGroup() const {
    const std::lock_guard lock(m_guard);
    return running() ? m_group : 0;
}

QString WarmOffice::profile() const {
    const std::lock_guard lock(m_guard);
    return m_profile ? m_profile->path() : QString();
}

bool WarmOffice::loadClient(const QString& officePath) {
    if (m_client) {
        return true;
    }
    QLibrary module(m_settings.module);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto create =
        reinterpret_cast<uno::CreateClientFunction>(module.resolve(uno::createClientSymbol));
    if (create == nullptr) {
        return false;
    }
    std::string error;
    m_client.reset(create(QFile::encodeName(officeProgramDir(officePath)).constData(), &error));
    return m_client != nullptr;
}

bool WarmOffice::running() const {
    return m_group > 0 && processGroupAlive(m_group);
}

bool WarmOffice::start(const QString& officePath, const QProcessEnvironment& environment) {
    stop();
    auto profile = std::make_unique<QTemporaryDir>(QDir::temp().filePath(u"kvitor-warm-XXXXXX"_s));
    // The office's own temporary folders (lu*.tmp) go with its profile.
    const QString temporary = QDir(profile->path()).filePath(u"tmp"_s);
    if (!profile->isValid() || !QDir().mkpath(temporary)) {
        return false;
    }
    m_pipe = u"kvitor-warm-%1-%2"_s.arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QStringList arguments{u"-env:UserInstallation="_s + officeUrl(profile->path()),
                                u"--headless"_s,
                                u"--invisible"_s,
                                u"--nologo"_s,
                                u"--nodefault"_s,
                                u"--norestore"_s,
                                u"--nolockcheck"_s,
                                u"--accept=pipe,name=%1;urp;"_s.arg(m_pipe)};
    QProcessEnvironment officeEnvironment = environment;
    officeEnvironment.insert(u"TMPDIR"_s, temporary);
    qCDebug(lcOffice).noquote() << "starting the warm office" << officePath << arguments.join(u' ');
    // The launcher, oosplash and soffice.bin share one process group; ending that group
    // ends the whole office.
    GuardedProcess process = GuardedProcess::start(officePath, arguments, officeEnvironment,
                                                   {profile->path(), pipeSocket(m_pipe)});
    const qint64 group = process.group();
    if (group <= 1 || isOwnProcessGroup(group)) {
        // Never kill our own group: should the office share it, let it end by itself.
        process.release();
        return false;
    }
    m_process = std::move(process);
    m_group = group;
    m_profile = std::move(profile);
    m_connected = false;
    return true;
}

void WarmOffice::stop() {
    if (m_client) {
        m_client->disconnect();
    }
    m_connected = false;
    if (m_group > 0) {
        endProcessGroup(m_group, groupEndLimit);
        m_group = 0;
        m_process.release();
        // An office ended by a kill leaves its pipe's socket behind.
        QFile::remove(pipeSocket(m_pipe));
    }
    m_profile.reset();
}

QString WarmOffice::pipeSocket(const QString& pipe) {
#ifdef Q_OS_WIN
    Q_UNUSED(pipe);
    return {};
#else
    return u"/tmp/OSL_PIPE_%1_%2"_s.arg(::getuid()).arg(pipe);
#endif
}

void WarmOffice::prewarm(const QString& officePath, const QProcessEnvironment& environment) {
    const std::unique_lock lock(m_guard, std::try_to_lock);
    if (!lock.owns_lock() || !m_usable || running()) {
        return;
    }
    // Without the module, or an office whose folder UNO cannot start from, a warm office
    // would never be used.
    if (!QFileInfo::exists(m_settings.module) ||
        !QFileInfo::exists(QDir(officeProgramDir(officePath)).filePath(u"fundamentalrc"_s))) {
        return;
    }
    if (!start(officePath, environment) || m_warming) {
        // A warm-up of an earlier office has yet to notice it is gone: this one goes cold.
        return;
    }
    if (m_warmer.joinable()) {
        m_warmer.join(); // ended: m_warming is false
    }
    m_warmedUp = false;
    m_warmGroup = m_group;
    m_warming = true;
    try {
        m_warmer = std::thread([this, group = m_group, officePath] { warmUp(group, officePath); });
    } catch (const std::system_error&) {
        m_warming = false;
        m_warmGroup = 0;
    }
}

bool WarmOffice::waitForWarmUp(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_guard);
    m_warmUpChanged.wait_for(lock, limit, [this] { return !m_warming; });
    return !m_warming && m_warmedUp;
}

bool WarmOffice::warmUpGivenUp(qint64 group) const {
    return m_ending || m_printsWaiting > 0 || m_warmGroup != group || m_group != group;
}

void WarmOffice::warmUp(qint64 group, const QString& officePath) {
    QElapsedTimer timer;
    timer.start();
    std::unique_lock lock(m_guard);
    const bool warmed = warmUpSteps(lock, group, officePath);
    qCDebug(lcOffice).noquote() << "warm-up of the office" << group
                                << (warmed ? "done" : "given up") << "after" << timer.elapsed()
                                << "ms";
    m_warmedUp = warmed;
    m_warmGroup = 0;
    m_warming = false;
    lock.unlock();
    m_warmUpChanged.notify_all();
}

bool WarmOffice::warmUpSteps(std::unique_lock<std::mutex>& lock, qint64 group,
                             const QString& officePath) {
    // Whatever fails here, the first print finds it out again and deals with it as without
    // a warm-up; nothing of it reaches the user.
    if (warmUpGivenUp(group) || !loadClient(officePath)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_settings.startLimit;
    while (!m_connected) {
        std::string error;
        if (m_client->connect(m_pipe.toStdString(), error)) {
            m_connected = true;
            break;
        }
        if (!processGroupAlive(group) || std::chrono::steady_clock::now() > deadline) {
            qCInfo(lcOffice).noquote()
                << "warm-up: the office did not answer on its pipe:" << fromUtf8(error);
            return false;
        }
        // The lock is free meanwhile: a print may come in and take over.
        m_warmUpChanged.wait_for(lock, connectPause, [&] { return warmUpGivenUp(group); });
        if (warmUpGivenUp(group)) {
            return false;
        }
    }
    const Reasoned<QStringList> documents =
        writeWarmUpDocuments(QDir(m_profile->path()).filePath(u"warm-up"_s));
    if (!documents) {
        qCInfo(lcOffice).noquote() << "warm-up:" << documents.error().text();
        return false;
    }
    for (const QString& document : *documents) {
        if (warmUpGivenUp(group)) {
            return false;
        }
        // A hung office is ended, as during a print; the next print starts a fresh one.
        Watchdog watchdog(m_settings.callLimit, [group] { endProcessGroup(group, groupEndLimit); });
        QElapsedTimer timer;
        timer.start();
        std::string error;
        const std::string url = officeUrl(document).toStdString();
        if (!m_client->open(url, error)) {
            qCInfo(lcOffice).noquote()
                << "warm-up: the office did not open" << QDir::toNativeSeparators(document) << ":"
                << fromUtf8(error);
            m_client->disconnect();
            m_connected = false;
            return false;
        }
        qCDebug(lcOffice).noquote() << "warm-up opened" << QFileInfo(document).fileName() << "in"
                                    << timer.elapsed() << "ms";
    }
    return true;
}

WarmOffice::Attempt WarmOffice::printOnce(const QString& path) {
    const qint64 group = m_group;
    const auto limit =
        m_settings.callLimit + (m_connected ? std::chrono::milliseconds(0) : m_settings.startLimit);
    Watchdog watchdog(limit, [group] { endProcessGroup(group, groupEndLimit); });
    // A print given up from another thread ends the office, which frees the wait below.
    const Cancellation::StopAction stopOnCancel([group] { killProcessGroup(group); });
    while (!m_connected) {
        std::string error;
        if (m_client->connect(m_pipe.toStdString(), error)) {
            m_connected = true;
            break;
        }
        if (watchdog.fired()) {
            return {Outcome::TimedOut, {}};
        }
        if (!processGroupAlive(group)) {
            return {Outcome::NotReached, fromUtf8(error)};
        }
        std::this_thread::sleep_for(connectPause);
    }
    const uno::PrintReport report = m_client->print(officeUrl(path).toStdString());
    watchdog.stop();
    const QString detail = fromUtf8(report.detail);
    switch (report.kind) {
    case uno::PrintReport::Kind::Printed:
        return {Outcome::Printed, {}};
    case uno::PrintReport::Kind::LoadFailed:
        return {Outcome::LoadFailed, detail};
    case uno::PrintReport::Kind::PrintFailed:
        return {Outcome::PrintFailed, detail};
    case uno::PrintReport::Kind::NotReached:
    case uno::PrintReport::Kind::Lost:
        break;
    }
    m_connected = false;
    if (report.handedOver) {
        // The job reached the printing system before the office went: it counts as printed.
        return {Outcome::Printed, {}};
    }
    return {watchdog.fired() ? Outcome::TimedOut : Outcome::Lost, detail};
}

Error WarmOffice::messageFor(const Attempt& attempt, const QString& path) const {
    const QString goal = u"напечатать бланк"_s;
    switch (attempt.outcome) {
    case Outcome::TimedOut:
        return timedOutMessage(m_settings.callLimit, goal);
    case Outcome::Lost:
        return Error{u"LibreOffice завершился аварийно: не удалось %1."_s.arg(goal)};
    case Outcome::NotReached:
        return Error{u"Не удалось запустить LibreOffice, поэтому не удалось %1."_s.arg(goal)};
    case Outcome::LoadFailed:
        // The office's own text (the print logs it) names its sources, not the cause.
        return cannotOpenMessage(path, goal);
    case Outcome::PrintFailed:
        return Error{u"Принтер по умолчанию не принял бланк: LibreOffice не смог передать "
                     u"задание системе печати. Проверьте принтер в настройках печати системы "
                     u"(CUPS) и повторите печать."_s};
    case Outcome::Printed:
        break;
    }
    return Error{};
}

QString WarmOffice::cancelledMessage() {
    return u"Печать отменена."_s;
}

std::optional<Status> WarmOffice::print(const QString& officePath,
                                        const QProcessEnvironment& environment,
                                        const QString& path) {
    std::unique_lock lock(m_guard, std::defer_lock);
    {
        // The warm-up gives way at its next step. A print given up while that step runs
        // ends the office, which ends the step; the office is then not replaced below.
        const Cancellation::StopAction stopOnCancel([this] {
            if (const qint64 group = m_warmGroup; group > 0) {
                killProcessGroup(group);
            }
        });
        ++m_printsWaiting;
        lock.lock();
        --m_printsWaiting;
    }
    m_warmGroup = 0;
    if (!m_usable) {
        return std::nullopt;
    }
    if (!loadClient(officePath)) {
        m_usable = false;
        return std::nullopt;
    }
    Attempt last;
    int notReached = 0;
    // The office in place first; when it has died or hangs, one fresh office.
    for (int round = 0; round < 2; ++round) {
        if (Cancellation::currentCancelled()) {
            // Given up: the office it ended is not replaced for this print.
            stop();
            return Status{Error{cancelledMessage()}};
        }
        if (!running() && !start(officePath, environment)) {
            last = {Outcome::NotReached, {}};
            ++notReached;
            continue;
        }
        last = printOnce(path);
        qCDebug(lcOffice).noquote()
            << "warm office print of" << QDir::toNativeSeparators(path) << "round" << round
            << "outcome" << int(last.outcome) << last.detail;
        switch (last.outcome) {
        case Outcome::Printed:
            if (!m_connected) {
                stop();
            }
            return Status{};
        case Outcome::LoadFailed:
        case Outcome::PrintFailed:
            qCWarning(lcOffice).noquote()
                << "warm office print of" << QDir::toNativeSeparators(path) << "failed, outcome"
                << int(last.outcome) << ":" << last.detail;
            // A fresh office would fail alike: the file or the printer is at fault.
            return Status{messageFor(last, path)};
        case Outcome::NotReached:
            ++notReached;
            [[fallthrough]];
        case Outcome::Lost:
        case Outcome::TimedOut:
            stop();
            break;
        }
    }
    if (notReached == 2) {
        // No office ever answered on its pipe: UNO does not work with this LibreOffice.
        qCInfo(lcOffice)
            << "no warm office answered on its pipe; printing starts one office a press";
        m_usable = false;
        return std::nullopt;
    }
    qCWarning(lcOffice).noquote() << "warm office print of" << QDir::toNativeSeparators(path)
                                  << "failed twice, outcome" << int(last.outcome) << ":"
                                  << last.detail;
    return Status{messageFor(last, path)};
}

} // namespace kvitor

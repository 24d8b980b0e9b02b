#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace kvitor::test {

// While it lives, no file of this process can grow past the given size: a write beyond
// it fails as on a full disk, for root too. On systems without such a limit it does nothing
// and active() is false, so the test skips.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes) {
#ifdef Q_OS_UNIX
        m_active = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        if (!m_active)
            return;
        m_signal = std::signal(SIGXFSZ, SIG_IGN); // fail the write instead of ending the process
        rlimit limited = m_before;
        limited.rlim_cur = rlim_t(bytes);
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
#else
        Q_UNUSED(bytes);
#endif
    }
    ~FileSizeLimit() {
        lift();
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const {
        return m_active;
    }

    // Ends the limit before the object goes.
    void lift() {
#ifdef Q_OS_UNIX
        if (!m_active)
            return;
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
        m_active = false;
#endif
    }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
#endif
};

} // namespace kvitor::test

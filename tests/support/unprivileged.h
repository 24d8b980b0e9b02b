#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>

// Runs a piece of a test where permissions and limits really stop it: CI runs the tests
// as root, whom no file mode stops.
namespace kvitor::test {

inline constexpr uid_t unprivilegedUser = 65534; // nobody

struct ChildRun {
    bool ran = false;     // the child ran the body to its end
    QStringList messages; // what the body gave back
};

// Runs the body in a forked child that first takes on the limits (a file size limit,
// an address space limit) and, when the test runs as root, becomes the unprivileged
// user. The texts the body returns come back through a pipe. A body that crashes, throws or
// is killed gives ran == false.
ChildRun runUnprivileged(const std::function<QStringList()>& body,
                         std::optional<rlim_t> fileSizeLimit = std::nullopt,
                         std::optional<rlim_t> addressSpaceLimit = std::nullopt);

// Gives the path to the unprivileged user (when running as root) with the mode.
void handOver(const QString& path, mode_t mode);

} // namespace kvitor::test

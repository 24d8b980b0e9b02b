#pragma once

#include <chrono>

namespace kvitor {

class InstanceLock;
class PrintRunner;

// The end of the program once its main window has closed: gives up a print that still
// runs and waits at most `limit` for it, then gives `status` back for the ordinary end.
// A print blocked in a system call that nothing interrupts (a template that never opens)
// cannot be waited for, nor can the objects it uses be destroyed under it: then the lock
// is given up and the process ends at once with `status`, without returning. A warm office
// goes with the process (GuardedProcess); filled copies left behind are removed at the
// next start.
int endPrinting(PrintRunner& runner, InstanceLock& lock, int status,
                std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace kvitor

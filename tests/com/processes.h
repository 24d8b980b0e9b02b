#pragma once

#include <string>
#include <vector>

namespace kvitor::testing {

// The executable names of the processes running now, sorted; this test program
// included.
std::vector<std::wstring> runningProcesses();

// The processes running now that were not in `before` (a list from runningProcesses()),
// sorted. Processes that ended meanwhile do not count: other programs in the same
// session may come and go; what matters is that nothing new is running.
std::vector<std::wstring> processesStartedSince(const std::vector<std::wstring>& before);

} // namespace kvitor::testing

#pragma once

#include <string>
#include <vector>

namespace kvitor::testing {

// The executable names of the processes running now, sorted; this test program
// included.
std::vector<std::wstring> runningProcesses();

} // namespace kvitor::testing

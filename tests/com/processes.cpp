/*
 * Lists process names from a system snapshot and compares two such lists. Both lists must be
 * sorted, because set_difference depends on it.
 */
#include "processes.h"

// <windows.h> must come before the other Windows headers.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <iterator>

namespace kvitor::testing {

std::vector<std::wstring> runningProcesses() {
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {L"<no snapshot>"};
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        names.emplace_back(entry.szExeFile);
    CloseHandle(snapshot);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> processesStartedSince(const std::vector<std::wstring>& before) {
    const std::vector<std::wstring> now = runningProcesses();
    std::vector<std::wstring> started;
    // Duplicates count: with one a.exe before and two now, one a.exe is reported.
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(started));
    return started;
}

} // namespace kvitor::testing

/*
 * Runs the registered tests one after another and reports them on stdout. Static registrars fill
 * the registry before wmain starts; wmain then calls each body, and a failed check reaches fail(),
 * which prints it with the labels of the open scopes and raises a counter. A test has failed when
 * that counter grew while its body ran. The counter and the scope stack are shared without
 * locking, so checks belong on the thread that runs the tests.
 */
#include "testing.h"

#include "com/comapplication.h"

#include <cstdio>
#include <windows.h>

namespace kvitor::testing {

namespace {

std::vector<std::string>& scopes() {
    static std::vector<std::string> s;
    return s;
}

int g_failures = 0;

} // namespace

// A static inside the function, because registrars in other source files may run before this
// file's globals are constructed.
std::vector<TestCase>& registry() {
    static std::vector<TestCase> tests;
    return tests;
}

std::string printable(std::wstring_view text) {
    if (text.empty())
        return "\"\"";
    // The first call only measures; with an explicit length no terminating zero is counted. Empty
    // text has returned already, as the function fails for length 0.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    std::string shown = "\"";
    for (char c : utf8) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\v')
            shown += "\\v";
        else
            shown += c;
    }
    return shown + "\"";
}

std::string printable(const std::wstring& text) {
    return printable(std::wstring_view(text));
}

std::string printable(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string printable(const wchar_t* text) {
    return printable(std::wstring_view(text));
}

std::string printable(const char* text) {
    return printable(std::string_view(text));
}

std::string printable(bool value) {
    return value ? "true" : "false";
}

std::string printable(const std::vector<std::wstring>& lines) {
    std::string shown = "{";
    for (const std::wstring& line : lines)
        shown += "\n        " + printable(line);
    return shown + (lines.empty() ? "}" : "\n      }");
}

Scope::Scope(std::string label) {
    scopes().push_back(std::move(label));
}

Scope::~Scope() {
    scopes().pop_back();
}

void fail(const char* file, int line, const std::string& what) {
    ++g_failures;
    std::string where;
    for (const std::string& s : scopes())
        where += " [" + s + "]";
    std::printf("    %s:%d:%s %s\n", file, line, where.c_str(), what.c_str());
}

} // namespace kvitor::testing

int wmain() {
    using namespace kvitor::testing;
    // The program's own start-up does the same: COM on this thread, once.
    const kvitor::com::ComApartment apartment;
    if (!apartment.ok()) {
        std::printf("FAIL: COM could not be initialised\n");
        return 2;
    }
    int failedTests = 0;
    for (const TestCase& test : registry()) {
        const int before = g_failures;
        test.body();
        const bool passed = g_failures == before;
        if (!passed)
            ++failedTests;
        std::printf("%s %s\n", passed ? "[ ok ]" : "[FAIL]", test.name);
        std::fflush(stdout);
    }
    std::printf("%s: %d of %zu tests failed\n", failedTests ? "FAIL" : "PASS", failedTests,
                registry().size());
    // Exit code 2 is kept for COM failing to start.
    return failedTests ? 1 : 0;
}

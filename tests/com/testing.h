#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A minimal test runner for the programs cross-built for Windows, where GoogleTest is
// not available. Tests register themselves with KV_TEST; CHECK and CHECK_EQ record a
// failure and go on; the runner prints one line per test and a summary, and exits
// non-zero when any check failed.
namespace kvitor::testing {

struct TestCase {
    const char* name;
    void (*body)();
};

std::vector<TestCase>& registry();

struct Registrar {
    Registrar(const char* name, void (*body)()) { registry().push_back({name, body}); }
};

// Records a failed check of the running test.
void fail(const char* file, int line, const std::string& what);

// Text for messages, wide strings as UTF-8.
std::string printable(std::wstring_view text);
std::string printable(const std::wstring& text);
std::string printable(std::string_view text);
std::string printable(const wchar_t* text);
std::string printable(const char* text);
std::string printable(bool value);
std::string printable(const std::vector<std::wstring>& lines);
template <typename T>
std::string printable(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// What a table-driven test is checking; shown with every failure inside its scope.
class Scope {
public:
    explicit Scope(std::string label);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

template <typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* expr, const char* file, int line) {
    if (!(actual == expected))
        fail(file, line,
             std::string(expr) + "\n      actual:   " + printable(actual) +
                 "\n      expected: " + printable(expected));
}

} // namespace kvitor::testing

#define KV_CONCAT2(a, b) a##b
#define KV_CONCAT(a, b) KV_CONCAT2(a, b)
#define KV_TEST(name)                                                                              \
    static void name();                                                                            \
    static const ::kvitor::testing::Registrar KV_CONCAT(registrar_, name)(#name, &name);           \
    static void name()
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::kvitor::testing::fail(__FILE__, __LINE__, "CHECK(" #cond ")");                       \
    } while (false)
#define CHECK_EQ(actual, expected)                                                                 \
    ::kvitor::testing::checkEqual((actual), (expected), "CHECK_EQ(" #actual ", " #expected ")",    \
                                  __FILE__, __LINE__)
// Stops the test when the condition fails: for preconditions later checks rely on.
#define REQUIRE(cond)                                                                              \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::kvitor::testing::fail(__FILE__, __LINE__, "REQUIRE(" #cond ")");                     \
            return;                                                                                \
        }                                                                                          \
    } while (false)

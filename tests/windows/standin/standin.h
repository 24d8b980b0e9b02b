#pragma once

// A stand-in office application for the print tests: a local COM server of our own that
// answers as "Word.Application" or "Excel.Application" through IDispatch alone (late
// binding, no type library), keeps what a print writes into the document or the sheet,
// writes every call it receives into a log, and can be told to fail a chosen call.
//
// The log (UTF-8, one line per event, fields separated by tabs):
//   call <n> <kind> <path>[.<member>][(<arguments>)][ = <value>] <live objects> [failed <hr>]
//   end <reason>            the process ends (Quit, closed window, ...)
//   state <name> <value>    the application's state at the end (visible, document, ...)
//   cell <where> <text>     one written cell at the end
//   picture <where> ...     one inserted picture at the end
//   alive <path> <refs>     an object still referenced at the end
//
// <kind> is get (DISPATCH_PROPERTYGET), put (DISPATCH_PROPERTYPUT), call
// (DISPATCH_METHOD | DISPATCH_PROPERTYGET) or method (DISPATCH_METHOD alone). An argument
// shows its type by its form: "text" a BSTR, True/False a VT_BOOL, 12 a VT_I4, 12%
// a VT_I2, 12.50# a VT_R8, <missing> an omitted argument, ByRef before a by-reference
// one, Name:=value a named one. Control characters in texts are written as {13}.

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <oaidl.h>
#include <oleauto.h>
// clang-format on

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// What the test asked for, read from HKCU\Software\Kvitor\OfficeStandIn at start.
struct Config {
    std::wstring log;                    // Log: the log file
    long failCall = 0;                   // FailCall: the number of the call to fail, from 1
    std::wstring failAt;                 // FailAt: fail the first call whose line starts with this
    HRESULT failCode = DISP_E_EXCEPTION; // FailCode
    long failNumber = 0;                 // FailNumber: the application's error number
    std::wstring failText;               // FailDescription
    bool failStart = false;              // FailStart: CreateInstance fails with failCode
    std::vector<std::wstring> bookmarks; // Bookmarks: "QrUpper;QrLower"
    std::vector<std::pair<std::wstring, std::wstring>> names; // Names: "name=sheet!A7;..."
    std::vector<std::wstring> sheets;                         // Sheets: "lic;obor"

    static Config read();
};

std::wstring render(const VARIANT& v);
std::wstring lower(std::wstring text);

class Log {
public:
    void open(const std::wstring& path);
    void line(const std::wstring& text);

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

// Failure of a call as the application raises it: an HRESULT, and for DISP_E_EXCEPTION
// the application's error number and text.
struct Raised {
    Raised(HRESULT code = S_OK, long applicationNumber = 0, std::wstring description = {})
        : hr(code)
        , number(applicationNumber)
        , text(std::move(description)) {}
    HRESULT hr;
    long number;
    std::wstring text;
};

Raised appError(long number, const std::wstring& text);

class Object;
using ObjectPtr = Object*; // created with one reference, owned by whoever receives it

// The arguments of one call, by parameter position (named ones already placed).
class Args {
public:
    std::vector<const VARIANT*> slots; // by parameter index; null when not given
    const VARIANT* putValue = nullptr;

    const VARIANT* at(std::size_t i) const { return i < slots.size() ? slots[i] : nullptr; }
    bool given(std::size_t i) const;
    std::optional<std::wstring> text(std::size_t i) const;
    std::optional<long> integer(std::size_t i) const;
    std::optional<double> real(std::size_t i) const;
    std::optional<bool> boolean(std::size_t i) const;
};

struct Member {
    std::wstring name;
    std::vector<std::wstring> params;
    // Fills result (left VT_EMPTY for nothing); gives a failure or S_OK.
    std::function<Raised(Object& self, const Args& args, VARIANT* result)> get;
    std::function<Raised(Object& self, const Args& args, const VARIANT& value)> put;
};

struct Kind {
    std::wstring name;
    std::vector<Member> members;
};

struct Application; // the state of the one application of this process

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

class Object final : public IDispatch {
public:
    Object(const Kind& kind, std::wstring path, std::vector<long> keys = {}, std::wstring key = {});

    const std::wstring& path() const { return m_path; }
    const std::vector<long>& keys() const { return m_keys; } // a cell's row, column ...
    const std::wstring& key() const { return m_key; }        // a sheet's, a mark's name
    long refs() const { return m_refs; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* argError) override;

private:
    ~Object();
    const Kind& m_kind;
    std::wstring m_path;
    std::vector<long> m_keys;
    std::wstring m_key;
    LONG m_refs = 1;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// A child object into result, its path the parent's, the member and its arguments.
void giveObject(VARIANT* result, Object* object);

// The process-wide state.
struct World {
    Config config;
    Log log;
    long calls = 0;
    bool failed = false; // the chosen failure has been raised
    std::vector<Object*> live;
    bool quitRequested = false;
    HWND window = nullptr;
    std::wstring application;     // "Word" or "Excel"
    std::wstring callPath;        // the path of an object the current call gives
    std::function<void()> report; // writes the application's state into the log
};
World& world();

// Called after every release and every call: ends the message loop once the
// application was told to quit and nothing is referenced any more.
void checkEnd();

// Results and failures for the object models.
inline void setText(VARIANT* r, const std::wstring& t) {
    r->vt = VT_BSTR;
    r->bstrVal = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
}
inline void setBool(VARIANT* r, bool b) {
    r->vt = VT_BOOL;
    r->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void setLong(VARIANT* r, long v) {
    r->vt = VT_I4;
    r->lVal = v;
}
inline void setReal(VARIANT* r, double v) {
    r->vt = VT_R8;
    r->dblVal = v;
}
inline Raised ok() {
    return {};
}
inline Raised missingArgument() {
    return Raised{DISP_E_PARAMNOTFOUND};
}
inline Raised typeMismatch() {
    return Raised{DISP_E_TYPEMISMATCH};
}
// A new object for what the current call gives, named by the call.
inline Object* child(const Kind& kind, std::vector<long> keys = {}, std::wstring key = {}) {
    return new Object(kind, world().callPath, std::move(keys), std::move(key));
}
// The application window's Visible property, the same in Word and Excel: shows or hides
// the stand-in's window and remembers whether it was ever shown.
struct Visibility {
    bool visible = false;
    bool everShown = false;
};
Member visibleMember(Visibility& visibility);
// Writes the "visible" and "shown" lines of the application's state into the log.
void reportVisibility(const Visibility& visibility);
// A text with its control characters as {13}.
std::wstring escape(const std::wstring& text);
// Whether a file exists and is a PNG picture.
bool isPng(const std::wstring& path);
std::wstring number(double value); // 12.50

// The object models.
Object* makeWordApplication();
Object* makeExcelApplication();

} // namespace standin

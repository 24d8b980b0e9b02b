// The stand-in office application's COM plumbing: its objects' IDispatch, the log, the
// class factory, and the process that serves one application until it is told to quit
// and let go, or until its window is closed.
// Usage (by COM, from LocalServer32): kvitor_office_standin.exe word|excel -Embedding
#include "standin.h"

#include "standinids.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <shellapi.h>

namespace standin {

// ---- Settings, texts, the log

namespace {

// A value that is absent, of another type or too long for the 4096-character buffer reads as an
// empty text, which callers treat as not set.
std::wstring readText(HKEY key, const wchar_t* name) {
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    // The registry may hand back a string with or without its closing null, so the length is the
    // distance to the first null, capped by the size in bytes turned into characters.
    return std::wstring(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
}

// Nothing is given back unless the value is a REG_DWORD, so the caller can keep the default of its
// field instead of taking a zero for an order.
std::optional<DWORD> readNumber(HKEY key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

// Empty parts are kept: "a;b" gives two parts and "a;" gives "a" and an empty one. An empty text
// gives no parts at all, so an unset list stays empty.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    // The first call only measures. As the length is passed explicitly, no closing null is counted
    // and the string gets exactly the encoded bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::wstring hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

} // namespace

Config Config::read() {
    Config config;
    HKEY key = nullptr;
    // Without the settings key every field keeps its default: no log is written and no failure is
    // raised.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return config;
    config.log = readText(key, L"Log");
    config.failAt = readText(key, L"FailAt");
    config.failText = readText(key, L"FailDescription");
    if (auto n = readNumber(key, L"FailCall"))
        config.failCall = static_cast<long>(*n);
    // The number is stored as an unsigned DWORD; the cast keeps its bits, so 0x80020009 becomes
    // the negative HRESULT that FAILED recognises.
    if (auto n = readNumber(key, L"FailCode"))
        config.failCode = static_cast<HRESULT>(*n);
    if (auto n = readNumber(key, L"FailNumber"))
        config.failNumber = static_cast<long>(*n);
    if (auto n = readNumber(key, L"FailStart"))
        config.failStart = *n != 0;
    config.bookmarks = split(readText(key, L"Bookmarks"), L';');
    for (const std::wstring& entry : split(readText(key, L"Names"), L';')) {
        // Only the first equals sign divides an entry, so a later one stays in the value; an entry
        // without any is skipped.
        const std::size_t equals = entry.find(L'=');
        if (equals != std::wstring::npos)
            config.names.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    config.sheets = split(readText(key, L"Sheets"), L';');
    RegCloseKey(key);
    return config;
}

std::wstring lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Both functions keep a reference to the given Visibility, so it must outlive the returned member.
// Word's model passes a part of its global state for this reason.
Member visibleMember(Visibility& visibility) {
    return {L"Visible",
            {},
            [&visibility](Object&, const Args&, VARIANT* r) {
                setBool(r, visibility.visible);
                return ok();
            },
            [&visibility](Object&, const Args&, const VARIANT& v) {
                // The bare value is wrapped as a one-slot argument list to reuse the conversion of
                // Args, so a VT_I4 of 1 is accepted as True. A value that can't be converted
                // changes nothing.
                Args value;
                value.slots = {&v};
                const auto visible = value.boolean(0);
                if (!visible)
                    return typeMismatch();
                visibility.visible = *visible;
                // This flag never goes back to false, so the report can still tell that the window
                // was shown after it has been hidden again.
                visibility.everShown = visibility.everShown || *visible;
                ShowWindow(world().window, *visible ? SW_SHOW : SW_HIDE);
                return ok();
            }};
}

void reportVisibility(const Visibility& visibility) {
    Log& log = world().log;
    log.line(L"state\tvisible\t" + std::wstring(visibility.visible ? L"True" : L"False"));
    log.line(L"state\tshown\t" + std::wstring(visibility.everShown ? L"True" : L"False"));
}

// The log separates fields by tabs and events by line ends, so a raw control character in a text
// would split its line. A carriage return and a bell, for instance, come out as {13}{7}.
std::wstring escape(const std::wstring& text) {
    std::wstring result;
    for (const wchar_t c : text) {
        if (c < 32)
            result += L"{" + std::to_wstring(int(c)) + L"}";
        else
            result += c;
    }
    return result;
}

std::wstring number(double value) {
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"%.2f", value);
    return text;
}

// The picture is judged by its content, not its extension: at least eight bytes must be readable
// and the first four must be the start of the PNG signature. A file that can't be opened counts as
// no picture.
bool isPng(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned char head[8] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, head, sizeof head, &read, nullptr) && read == sizeof head &&
                    head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
    CloseHandle(file);
    return ok;
}

// The form shows the exact VARIANT type that arrived, so a test can tell 12 from 12% or 12.00#.
// Nothing is converted here except that a reference is followed.
std::wstring render(const VARIANT& v) {
    if (v.vt & VT_BYREF) {
        // The referenced value is copied into a variant owned here, rendered by a second pass and
        // then cleared. A reference to a VT_I4 of 12 becomes "ByRef 12".
        VARIANT plain;
        VariantInit(&plain);
        if (FAILED(VariantCopyInd(&plain, const_cast<VARIANT*>(&v))))
            return L"ByRef <vt " + std::to_wstring(v.vt) + L">";
        std::wstring text = L"ByRef " + render(plain);
        VariantClear(&plain);
        return text;
    }
    switch (v.vt) {
    case VT_EMPTY:
        return L"Empty";
    case VT_NULL:
        return L"Null";
    case VT_BSTR:
        // The length comes from the BSTR itself, so a null inside the text doesn't cut it short. A
        // null BSTR is a valid empty string and renders as "".
        return L"\"" +
               escape(std::wstring(v.bstrVal ? v.bstrVal : L"",
                                   v.bstrVal ? SysStringLen(v.bstrVal) : 0)) +
               L"\"";
    case VT_BOOL:
        // Automation's True is -1 and its False is 0; another bit pattern, such as 1, is shown as
        // <bool?> so that a wrongly filled variant stands out.
        return v.boolVal == VARIANT_TRUE    ? L"True"
               : v.boolVal == VARIANT_FALSE ? L"False"
                                            : L"<bool?>";
    case VT_I4:
        return std::to_wstring(v.lVal);
    case VT_I2:
        return std::to_wstring(v.iVal) + L"%";
    case VT_R8:
        return number(v.dblVal) + L"#";
    case VT_ERROR:
        return v.scode == DISP_E_PARAMNOTFOUND ? L"<missing>" : L"<error " + hex(v.scode) + L">";
    case VT_DISPATCH:
        return v.pdispVal ? L"<object>" : L"Nothing";
    default:
        return L"<vt " + std::to_wstring(v.vt) + L">";
    }
}

// With an empty path the handle stays invalid, and that is what turns each later call of line into
// a no-op.
void Log::open(const std::wstring& path) {
    if (path.empty())
        return;
    // Append access puts each write at the current end of the file, and sharing lets a test read
    // the log, or another process add to it, while this one runs.
    m_file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Log::line(const std::wstring& text) {
    if (m_file == INVALID_HANDLE_VALUE)
        return;
    // The text and its line end go out in a single write, without a buffer of our own, so a line
    // already logged is not lost if the process ends abruptly.
    const std::string bytes = utf8(text + L"\n");
    DWORD written = 0;
    WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The state is built on first use, so it is ready whichever source file asks for it first.
World& world() {
    static World instance;
    return instance;
}

// DISP_E_EXCEPTION is the code that makes Invoke pass the number and text on to the client through
// EXCEPINFO.
Raised appError(long number, const std::wstring& text) {
    return Raised{DISP_E_EXCEPTION, number, text};
}

// ---- Arguments

bool Args::given(std::size_t i) const {
    const VARIANT* v = at(i);
    return v && !(v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

namespace {

// The result is a new variant that the caller owns, so a BSTR must be cleared after use, while
// numbers and booleans hold nothing to free. The invariant locale makes "12.5" mean the same on
// any machine.
std::optional<VARIANT> converted(const VARIANT* v, VARTYPE type) {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(VariantChangeTypeEx(&out, const_cast<VARIANT*>(v), LOCALE_INVARIANT, 0, type)))
        return std::nullopt;
    return out;
}

} // namespace

// An argument that can't be converted gives nothing, just like one that is missing; a caller that
// must tell them apart has to ask given first. The other readers below behave the same way.
std::optional<std::wstring> Args::text(std::size_t i) const {
    if (!given(i))
        return std::nullopt;
    std::optional<VARIANT> v = converted(at(i), VT_BSTR);
    if (!v)
        return std::nullopt;
    std::wstring text(v->bstrVal ? v->bstrVal : L"", v->bstrVal ? SysStringLen(v->bstrVal) : 0);
    VariantClear(&*v);
    return text;
}

std::optional<long> Args::integer(std::size_t i) const {
    if (!given(i))
        return std::nullopt;
    std::optional<VARIANT> v = converted(at(i), VT_I4);
    return v ? std::optional<long>(v->lVal) : std::nullopt;
}

std::optional<double> Args::real(std::size_t i) const {
    if (!given(i))
        return std::nullopt;
    std::optional<VARIANT> v = converted(at(i), VT_R8);
    return v ? std::optional<double>(v->dblVal) : std::nullopt;
}

std::optional<bool> Args::boolean(std::size_t i) const {
    if (!given(i))
        return std::nullopt;
    std::optional<VARIANT> v = converted(at(i), VT_BOOL);
    return v ? std::optional<bool>(v->boolVal != VARIANT_FALSE) : std::nullopt;
}

// ---- Objects

Object::Object(const Kind& kind, std::wstring path, std::vector<long> keys, std::wstring key)
    : m_kind(kind)
    , m_path(std::move(path))
    , m_keys(std::move(keys))
    , m_key(std::move(key)) {
    // The list of live objects feeds three things: the count in every logged call, the decision in
    // checkEnd, and the "alive" lines of the report.
    world().live.push_back(this);
}

Object::~Object() {
    auto& live = world().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

HRESULT STDMETHODCALLTYPE Object::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Object::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

// The count is kept in a local, because no member may be touched after the delete. checkEnd has to
// come after it, since the destructor is what takes this object off the live list.
ULONG STDMETHODCALLTYPE Object::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        delete this;
        checkEnd();
    }
    return static_cast<ULONG>(refs);
}

// Zero tells the client that there is no type information, so it has to look members up by name.
HRESULT STDMETHODCALLTYPE Object::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Object::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

// A member's id is its place in the kind's list, from 1; a named argument's id is its
// parameter's place, from 0.
HRESULT STDMETHODCALLTYPE Object::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                DISPID* ids) {
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // All ids start as unknown, so whatever isn't found below is already marked as the interface
    // requires.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    // Names match without regard to case. The first one is the member and any others are its
    // parameters: for Close with SaveChanges on Word's Document the ids are 3 and 0.
    const std::wstring wanted = lower(names[0]);
    const Member* member = nullptr;
    for (std::size_t i = 0; i < m_kind.members.size(); ++i) {
        if (lower(m_kind.members[i].name) == wanted) {
            member = &m_kind.members[i];
            ids[0] = static_cast<DISPID>(i + 1);
        }
    }
    if (!member)
        return DISP_E_UNKNOWNNAME;
    HRESULT hr = S_OK;
    // One unknown parameter fails the whole lookup, but the loop goes on so that the names it does
    // know still get their ids.
    for (UINT i = 1; i < count; ++i) {
        const std::wstring name = lower(names[i]);
        for (std::size_t p = 0; p < member->params.size(); ++p)
            if (lower(member->params[p]) == name)
                ids[i] = static_cast<DISPID>(p);
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Numbers the call, sorts its arguments by parameter, builds its log line, then either raises the
// chosen failure or runs the member's function, and finally logs the outcome and fills in the
// error details.
HRESULT STDMETHODCALLTYPE Object::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO* info, UINT*) {
    World& w = world();
    // The number is taken before any check, so a call to an unknown member uses one up too and
    // counts towards FailCall.
    const long number = ++w.calls;
    // Taken before the member runs, so the logged count doesn't include an object that this call
    // creates.
    const std::size_t liveBefore = w.live.size();
    if (id < 1 || static_cast<std::size_t>(id) > m_kind.members.size()) {
        w.log.line(L"call\t" + std::to_wstring(number) + L"\t? " + m_path + L".<" +
                   std::to_wstring(id) + L">\t" + std::to_wstring(liveBefore) + L"\tfailed\t" +
                   hex(DISP_E_MEMBERNOTFOUND));
        return DISP_E_MEMBERNOTFOUND;
    }
    const Member& member = m_kind.members[static_cast<std::size_t>(id - 1)];
    if (!params)
        return E_POINTER;

    // The arguments by parameter, and the call as the log shows it.
    Args args;
    // rgvarg holds the named arguments first and then the positional ones from last to first. With
    // three arguments, one of them named, the positional ones are read from index 2 and then 1,
    // and index 0 is the named one.
    const UINT named = params->cNamedArgs;
    const UINT positional = params->cArgs - named;
    // There is a slot for every parameter, null until filled, and more if the client passes extra
    // positional arguments, so the loop below can't write past the end.
    args.slots.assign(std::max<std::size_t>(member.params.size(), positional), nullptr);
    std::vector<std::wstring> shown;
    std::wstring positionalText;
    for (UINT i = 0; i < positional; ++i) {
        const VARIANT& v = params->rgvarg[params->cArgs - 1 - i];
        args.slots[i] = &v;
        shown.push_back(render(v));
        positionalText += (i ? L", " : L"") + shown.back();
    }
    for (UINT j = 0; j < named; ++j) {
        const DISPID argId = params->rgdispidNamedArgs[j];
        const VARIANT& v = params->rgvarg[j];
        // The new value of a property arrives as a named argument with this negative id, so it has
        // to be picked out before the range check, which would reject it.
        if (argId == DISPID_PROPERTYPUT) {
            args.putValue = &v;
            continue;
        }
        if (argId < 0 || static_cast<std::size_t>(argId) >= member.params.size())
            return DISP_E_PARAMNOTFOUND;
        args.slots[static_cast<std::size_t>(argId)] = &v;
        shown.push_back(member.params[static_cast<std::size_t>(argId)] + L":=" + render(v));
    }
    // A put by reference is treated as an ordinary put, both in the log and in the choice of
    // function.
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    const wchar_t* kind = put                                                           ? L"put"
                          : (flags & DISPATCH_METHOD) && (flags & DISPATCH_PROPERTYGET) ? L"call"
                          : (flags & DISPATCH_METHOD)                                   ? L"method"
                                                                                        : L"get";
    std::wstring line = std::wstring(kind) + L" " + m_path + L"." + member.name;
    if (!shown.empty()) {
        line += L"(";
        for (std::size_t i = 0; i < shown.size(); ++i)
            line += (i ? L", " : L"") + shown[i];
        line += L")";
    }
    if (put)
        line += L" = " + (args.putValue ? render(*args.putValue) : std::wstring(L"<none>"));
    // The path of an object this call gives: the positional arguments only.
    w.callPath = m_path + L"." + member.name + (positional ? L"(" + positionalText + L")" : L"");

    Raised raised;
    const Config& config = w.config;
    // The failure is raised once per process. A FailAt of "put Word.Visible" matches the line "put
    // Word.Visible = True", because only the start is compared. The tests for zero and empty keep
    // an unset order from matching.
    const bool chosen =
        !w.failed && ((config.failCall != 0 && number == config.failCall) ||
                      (!config.failAt.empty() && line.rfind(config.failAt, 0) == 0));
    // The member's function is not run, so the model's state stays as it was before the failed
    // call.
    if (chosen) {
        w.failed = true;
        raised = Raised{config.failCode, config.failNumber, config.failText};
    } else if (put) {
        raised = member.put && args.putValue ? member.put(*this, args, *args.putValue)
                                             : Raised{DISP_E_MEMBERNOTFOUND};
    } else {
        // A client may pass no place for the result. The member then writes into the scratch
        // variant, and clearing that releases an object nobody took, which would otherwise stay on
        // the live list.
        VARIANT scratch;
        VariantInit(&scratch);
        VARIANT* out = result ? result : &scratch;
        VariantInit(out);
        raised = member.get ? member.get(*this, args, out) : Raised{DISP_E_MEMBERNOTFOUND};
        if (FAILED(raised.hr))
            VariantClear(out);
        VariantClear(&scratch);
    }

    // The line is written only after the member has run, as its last fields tell whether the call
    // failed. Lines the member itself logs would therefore come before it.
    std::wstring entry =
        L"call\t" + std::to_wstring(number) + L"\t" + line + L"\t" + std::to_wstring(liveBefore);
    if (FAILED(raised.hr))
        entry += L"\tfailed\t" + hex(raised.hr);
    w.log.line(entry);
    if (raised.hr == DISP_E_EXCEPTION && info) {
        *info = EXCEPINFO{};
        info->bstrSource =
            SysAllocString(w.application == L"Word" ? L"Microsoft Word" : L"Microsoft Excel");
        // Both texts are handed to the client, which frees them, as is the rule for EXCEPINFO.
        info->bstrDescription = SysAllocString(raised.text.c_str());
        // The application's number goes into the low word under FACILITY_CONTROL: 4248 is 0x1098
        // and reaches the client as 0x800A1098. Without a number it is plain E_FAIL.
        info->scode =
            raised.number ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, raised.number) : E_FAIL;
    }
    checkEnd();
    return raised.hr;
}

// No AddRef here: the object's first reference passes to the client, and an extra one would keep
// it on the live list after the client had let go.
void giveObject(VARIANT* result, Object* object) {
    result->vt = VT_DISPATCH;
    result->pdispVal = object; // the reference it was created with
}

// ---- The process

namespace {

// Empty as long as the process is meant to go on.
std::wstring endReason;
DWORD quitAt = 0;

// The first reason wins and the quit message is posted only once, so a later timer tick or release
// can't overwrite what the report will say.
void end(const std::wstring& reason) {
    if (endReason.empty()) {
        endReason = reason;
        PostQuitMessage(0);
    }
}

} // namespace

void checkEnd() {
    World& w = world();
    // Both conditions are needed: after Quit the client still holds the application, and a client
    // that releases everything without Quit leaves the process running.
    if (w.quitRequested && w.live.empty())
        end(L"quit");
}

namespace {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

constexpr UINT revokeMessage = WM_APP + 1;

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a global that is never deleted, so its counts are constants and the client's
    // releases have no effect.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        World& w = world();
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (m_created) // one application per process, as each print asks for its own
            return CO_E_SERVER_STOPPING;
        // Set before the start can fail, so a failed start uses up this process as well.
        m_created = true;
        // Posted rather than done here, so the class object is revoked by the message loop and not
        // in the middle of the activation it is serving.
        PostMessageW(w.window, revokeMessage, 0, 0);
        if (w.config.failStart) {
            w.log.line(L"create\t" + w.application + L"\tfailed\t" + hex(w.config.failCode));
            end(L"failed to start");
            return w.config.failCode;
        }
        Object* app = w.application == L"Word" ? makeWordApplication() : makeExcelApplication();
        // The new object starts with one reference and QueryInterface adds the client's; the
        // Release then drops ours. If the interface is refused, that same Release deletes the
        // object.
        const HRESULT hr = app->QueryInterface(iid, out);
        app->Release();
        w.log.line(L"create\t" + w.application + L"\t" + hex(hr));
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    bool created() const { return m_created; }

private:
    bool m_created = false;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

Factory factory;
DWORD registration = 0;
DWORD startedAt = 0;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // The message is not passed on to DefWindowProcW, which would destroy the window; wWinMain
        // does that itself once the report is written.
        end(L"window closed");
        return 0;
    case revokeMessage:
        if (registration) {
            CoRevokeClassObject(registration);
            // Zero marks the class as no longer registered, so wWinMain doesn't revoke it a second
            // time.
            registration = 0;
        }
        return 0;
    case WM_TIMER: {
        World& w = world();
        // Told to quit but still referenced: the application ends anyway, as Word and
        // Excel do; what was not released stays in the report.
        if (w.quitRequested && quitAt == 0)
            quitAt = GetTickCount();
        // Ten seconds of grace after the first tick that sees the quit. The unsigned difference
        // stays right when the tick counter wraps: from 0xFFFFFF00 to 0x2710 it gives 10256.
        if (w.quitRequested && GetTickCount() - quitAt > 10000)
            end(L"quit with references held");
        // Nobody came for the application at all.
        if (!factory.created() && GetTickCount() - startedAt > 60000)
            end(L"no client");
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

// The application's state and what was left referenced, at the end of the process.
void writeReport() {
    World& w = world();
    w.log.line(L"end\t" + endReason);
    // Set by the function that makes the application, so it is empty when no application was ever
    // created.
    if (w.report)
        w.report();
    for (const Object* object : w.live)
        w.log.line(L"alive\t" + object->path() + L"\t" + std::to_wstring(object->refs()));
}

} // namespace standin

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace standin;
    World& w = world();
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Anything but "excel", in any case, starts Word, including a missing argument.
    w.application = argc > 1 && lower(argv[1]) == L"excel" ? L"Excel" : L"Word";
    LocalFree(argv);

    // A single-threaded apartment makes COM deliver each client call through the message loop
    // below, on this thread, which is why the shared state needs no locks.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    // The settings come first because they name the log file.
    w.config = Config::read();
    w.log.open(w.config.log);
    w.log.line(L"start\t" + w.application + L"\t" + std::to_wstring(GetCurrentProcessId()));

    WNDCLASSW windowClassInfo{};
    windowClassInfo.lpfnWndProc = windowProc;
    windowClassInfo.hInstance = instance;
    windowClassInfo.lpszClassName = windowClass;
    windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClassInfo);
    const std::wstring title = L"Microsoft " + w.application + L" (stand-in)";
    // The window is created hidden, and before the class is registered, since CreateInstance posts
    // a message to it and Visible shows it.
    w.window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 480, 320,
                               nullptr, nullptr, instance, nullptr);
    // Four ticks a second drive the two time limits in windowProc.
    SetTimer(w.window, 1, 250, nullptr);
    startedAt = GetTickCount();

    const CLSID& clsid = w.application == L"Excel" ? excelClsid : wordClsid;
    const HRESULT registered = CoRegisterClassObject(clsid, &factory, CLSCTX_LOCAL_SERVER,
                                                     REGCLS_MULTIPLEUSE, &registration);
    if (FAILED(registered)) {
        w.log.line(L"end\tclass not registered " + hex(registered));
        CoUninitialize();
        return 1;
    }
    MSG message;
    // The loop ends on the quit message that end posts, and also if GetMessageW reports an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Still registered when nobody came, or when the loop ended before the posted revoke was
    // handled.
    if (registration)
        CoRevokeClassObject(registration);
    // Written after the loop, so that the objects still on the live list are those the client
    // never released.
    writeReport();
    DestroyWindow(w.window);
    CoUninitialize();
    return 0;
}

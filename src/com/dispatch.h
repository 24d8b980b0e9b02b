#pragma once

#include "com/comerror.h"

// <windows.h> must come before the other Windows headers.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <oaidl.h>
#include <oleauto.h>
// clang-format on

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Late binding over IDispatch: members found by name at run time, no type libraries.
namespace kvitor::com {

// An owning interface pointer: releases what it holds, AddRefs on copy.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already owns (no AddRef).
    static ComPtr adopt(T* p) {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    // Shares p: AddRefs it.
    static ComPtr share(T* p) {
        if (p)
            p->AddRef();
        return adopt(p);
    }
    ComPtr(const ComPtr& other)
        : m_p(other.m_p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For an out parameter: releases what is held and gives the slot.
    T** put() {
        reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

using Dispatch = ComPtr<IDispatch>;

// An owning BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text);
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept
        : m_b(std::exchange(other.m_b, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept;
    ~Bstr();

    BSTR get() const { return m_b; }
    // Gives up ownership, as a BSTR field of a VARIANT or an out parameter wants.
    BSTR release() { return std::exchange(m_b, nullptr); }
    // The text; a null BSTR is the empty text.
    std::wstring str() const;

private:
    BSTR m_b = nullptr;
};

// An owning VARIANT. Copies deep-copy (VariantCopy), destruction clears.
class Variant {
public:
    Variant(); // VT_EMPTY
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant other) noexcept;
    ~Variant();

    static Variant boolean(bool value);           // VT_BOOL
    static Variant integer(long value);           // VT_I4
    static Variant text(std::wstring_view value); // VT_BSTR
    static Variant real(double value);            // VT_R8
    // An omitted optional argument (VT_ERROR, DISP_E_PARAMNOTFOUND).
    static Variant missing();
    // Takes over a VARIANT the caller owns; leaves it VT_EMPTY.
    static Variant adopt(VARIANT& v);

    VARTYPE type() const { return m_v.vt; }
    const VARIANT& get() const { return m_v; }
    VARIANT* out(); // cleared, for an out parameter

    // The value as text, as Basic converts it: VT_BSTR as it is, VT_EMPTY empty,
    // numbers, dates and booleans in the user's regional format. Fails for errors,
    // objects and arrays.
    ComResult<std::wstring> toText() const;
    // The value as a number (VariantChangeType to VT_R8): numbers, booleans (True is
    // -1) and numeric texts. Fails for anything else.
    ComResult<double> toNumber() const;
    // The object a VT_DISPATCH holds; fails for anything else and for a null object.
    ComResult<Dispatch> toDispatch() const;

private:
    VARIANT m_v;
};

struct NamedArgument {
    std::wstring name;
    Variant value;
};

// Property get: obj.name or obj.name(args...).
ComResult<Variant> getProperty(IDispatch* object, std::wstring_view name,
                               const std::vector<Variant>& args = {});
// Property get that must give an object (obj.Documents, obj.Tables.Item(1) ...).
ComResult<Dispatch> getObject(IDispatch* object, std::wstring_view name,
                              const std::vector<Variant>& args = {});
// Property put: obj.name = value, or obj.name(args...) = value.
ComStatus putProperty(IDispatch* object, std::wstring_view name, const Variant& value,
                      const std::vector<Variant>& args = {});
// Method call with positional arguments first, then named ones: every name is
// looked up together with the method's (GetIDsOfNames).
ComResult<Variant> callMethod(IDispatch* object, std::wstring_view name,
                              const std::vector<Variant>& args = {},
                              const std::vector<NamedArgument>& named = {});
// Method call whose result must be an object.
ComResult<Dispatch> callObject(IDispatch* object, std::wstring_view name,
                               const std::vector<Variant>& args = {},
                               const std::vector<NamedArgument>& named = {});

// One member on the way to an object: a property (obj.Name, obj.Name(args)) or, with
// `call`, a method that gives one (Tables.Item(1), Bookmarks.Item("QR")).
struct Member {
    std::wstring_view name;
    std::vector<Variant> args = {};
    bool call = false;
};
// Follows object.First.Second...: every member must give an object. Gives the last one,
// or the failure of the first member that gave none.
ComResult<Dispatch> objectAt(IDispatch* object, std::initializer_list<Member> path);

// The outcome of a call whose value is not needed.
template <typename T>
ComStatus statusOf(const ComResult<T>& outcome) {
    if (!outcome)
        return outcome.error();
    return {};
}

// CLSIDFromProgID, then CoCreateInstance as a local server, asking for IDispatch.
// An identifier that is not registered, or a class without a server, fails with
// ComErrorKind::NotInstalled.
ComResult<Dispatch> createLocalServer(std::wstring_view progId);

// The failure of a call that returned hr. For DISP_E_EXCEPTION, excepInfo gives the
// application's description, scode and error number; the text falls back to the
// system's message, then to a description of its own, always followed by the code.
// The message begins with `what` (the member that failed, as the user should read it).
ComError describeFailure(std::wstring_view what, HRESULT hr, const EXCEPINFO* excepInfo = nullptr);

// The description the system has for hr, without a trailing full stop or line
// break; empty when it has none (Wine has none for COM codes).
std::wstring systemMessage(HRESULT hr);

} // namespace kvitor::com

/*
 * Turns calls made through IDispatch into text lines in a FakeWorld and answers them.
 * GetIDsOfNames files a name in the world and hands back its position as the DISPID; Invoke looks
 * the name up, builds a line from the object's path and the arguments, logs it, and then lets
 * respond choose the outcome. Without a reply, a get or call yields a child object whose path is
 * the text of that call, so a chain of calls grows the path step by step. The objects hold the
 * world by reference, so it must outlive them.
 */
#include "fakedispatch.h"

#include <cwchar>

namespace kvitor::testing {

namespace {

std::wstring render(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return L"Empty";
    case VT_BSTR:
        return L"\"" + std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) + L"\"";
    case VT_BOOL:
        return v.boolVal ? L"True" : L"False";
    case VT_I4:
        return std::to_wstring(v.lVal);
    case VT_I2:
        return std::to_wstring(v.iVal);
    case VT_R8: {
        wchar_t text[64];
        // Two decimals are fixed, so 2.5 appears in the log as 2.50.
        std::swprintf(text, 64, L"%.2f", v.dblVal);
        return text;
    }
    case VT_ERROR:
        // Automation marks an optional argument that was left out with this error code, so it is
        // told apart from a real error value.
        return v.scode == DISP_E_PARAMNOTFOUND ? L"<omitted>" : L"<error>";
    case VT_DISPATCH:
        return L"<object>";
    default:
        return L"<vt " + std::to_wstring(v.vt) + L">";
    }
}

HRESULT STDMETHODCALLTYPE fillDescription(EXCEPINFO* info);

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// The class is final, so `delete this` in Release destroys the exact type although IDispatch has
// no virtual destructor.
class FakeObject final : public IDispatch {
public:
    FakeObject(FakeWorld& world, std::wstring path)
        : m_world(world)
        , m_path(std::move(path)) {
        ++m_world.alive;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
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
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because m_refs is gone after the delete; the world's counter
        // is lowered before it for the same reason.
        const long refs = --m_refs;
        if (refs == 0) {
            --m_world.alive;
            delete this;
        }
        return static_cast<ULONG>(refs);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        for (UINT i = 0; i < count; ++i) {
            // Names are appended without a search: asking twice for one name gives two DISPIDs,
            // both valid. They count from 1 and belong to the world, so an id obtained from one
            // object also works on another.
            m_world.names.emplace_back(names[i]);
            ids[i] = static_cast<DISPID>(m_world.names.size());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excepInfo, UINT*) override {
        if (id < 1 || static_cast<std::size_t>(id) > m_world.names.size())
            return DISP_E_MEMBERNOTFOUND;
        const bool put = flags & DISPATCH_PROPERTYPUT;
        const UINT named = params->cNamedArgs;
        // A property put carries its new value in rgvarg[0], marked by DISPID_PROPERTYPUT as the
        // first named argument. The code below relies on that place.
        if (put && (named < 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return DISP_E_PARAMNOTFOUND;

        // Positional arguments lie after the named ones, last first.
        std::wstring args;
        // For Cell(2, 3) rgvarg holds {3, 2} and named is 0, so i runs 1, 0 and the text becomes
        // "2, 3".
        for (UINT i = params->cArgs; i-- > named;) {
            if (!args.empty())
                args += L", ";
            args += render(params->rgvarg[i]);
        }
        // A put skips index 0, which is the assigned value and is rendered after the equals sign
        // instead.
        for (UINT i = put ? 1 : 0; i < named; ++i) {
            if (!args.empty())
                args += L", ";
            const DISPID argId = params->rgdispidNamedArgs[i];
            args += (argId >= 1 && static_cast<std::size_t>(argId) <= m_world.names.size()
                         ? m_world.names[static_cast<std::size_t>(argId) - 1]
                         : L"?") +
                    std::wstring(L":=") + render(params->rgvarg[i]);
        }
        std::wstring target = m_path + L"." + m_world.names[static_cast<std::size_t>(id) - 1];
        // A method call shows its parentheses even when empty; a get without arguments has none.
        if (!args.empty() || (flags & DISPATCH_METHOD))
            target += L"(" + args + L")";
        std::wstring line = put ? L"put " + target + L" = " + render(params->rgvarg[0])
                                : ((flags & DISPATCH_METHOD) ? L"call " : L"get ") + target;
        // Logged before respond is asked, so calls that are made to fail are in the log too.
        m_world.log.push_back(line);

        std::optional<FakeReply> reply;
        if (m_world.respond)
            reply = m_world.respond(line);
        if (reply && FAILED(reply->hr)) {
            if (reply->hr == DISP_E_EXCEPTION && excepInfo) {
                *excepInfo = EXCEPINFO{};
                excepInfo->scode = reply->scode;
                excepInfo->wCode = reply->wCode;
                excepInfo->bstrSource = SysAllocString(L"Fake");
                // With deferred fill-in, bstrDescription stays null until the caller runs
                // pfnDeferredFillIn.
                if (reply->deferredFillIn) {
                    // Keeps the text where fillDescription finds it.
                    excepInfo->pvReserved = new std::wstring(reply->description);
                    excepInfo->pfnDeferredFillIn = &fillDescription;
                } else if (!reply->description.empty()) {
                    excepInfo->bstrDescription = SysAllocString(reply->description.c_str());
                }
            }
            return reply->hr;
        }
        if (put || !result)
            return S_OK;
        if (reply) {
            // VariantCopy gives the caller its own string or object reference, which stays valid
            // after the reply is destroyed.
            VariantCopy(result, const_cast<VARIANT*>(&reply->value.get()));
            return S_OK;
        }
        VariantInit(result);
        result->vt = VT_DISPATCH;
        // The child starts with one reference, which passes to the caller through result.
        result->pdispVal = new FakeObject(m_world, target);
        return S_OK;
    }

private:
    FakeWorld& m_world;
    std::wstring m_path;
    long m_refs = 1;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Takes over the string that Invoke left in pvReserved and frees it, so it can run once per filled
// EXCEPINFO.
HRESULT STDMETHODCALLTYPE fillDescription(EXCEPINFO* info) {
    auto* text = static_cast<std::wstring*>(info->pvReserved);
    info->bstrDescription = SysAllocString(text->c_str());
    info->pvReserved = nullptr;
    delete text;
    return S_OK;
}

} // namespace

std::vector<std::wstring> FakeWorld::callsStartingWith(std::wstring_view prefix) const {
    std::vector<std::wstring> found;
    for (const std::wstring& line : log)
        if (std::wstring_view(line).substr(0, prefix.size()) == prefix)
            found.push_back(line);
    return found;
}

com::Dispatch makeFakeObject(FakeWorld& world, std::wstring name) {
    return com::Dispatch::adopt(new FakeObject(world, std::move(name)));
}

} // namespace kvitor::testing

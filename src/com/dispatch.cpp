#include "com/dispatch.h"

#include <cwchar>
#include <iterator>

namespace kvitor::com {

std::wstring hexCode(std::uint32_t code) {
    wchar_t buffer[16];
    std::swprintf(buffer, std::size(buffer), L"0x%08lX", static_cast<unsigned long>(code));
    return buffer;
}

// ---- Bstr

Bstr::Bstr(std::wstring_view text)
    : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(m_b);
        m_b = std::exchange(other.m_b, nullptr);
    }
    return *this;
}

Bstr::~Bstr() {
    SysFreeString(m_b);
}

std::wstring Bstr::str() const {
    return m_b ? std::wstring(m_b, SysStringLen(m_b)) : std::wstring();
}

// ---- Variant

Variant::Variant() {
    VariantInit(&m_v);
}

Variant::Variant(const Variant& other) {
    VariantInit(&m_v);
    // Only an out-of-memory copy of a BSTR fails; the copy is then VT_EMPTY.
    // MinGW declares the source non-const; VariantCopy does not change it.
    if (FAILED(VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v))))
        VariantInit(&m_v);
}

Variant::Variant(Variant&& other) noexcept
    : m_v(other.m_v) {
    VariantInit(&other.m_v);
}

Variant& Variant::operator=(Variant other) noexcept {
    std::swap(m_v, other.m_v);
    return *this;
}

Variant::~Variant() {
    VariantClear(&m_v);
}

Variant Variant::boolean(bool value) {
    Variant v;
    v.m_v.vt = VT_BOOL;
    v.m_v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Variant Variant::integer(long value) {
    Variant v;
    v.m_v.vt = VT_I4;
    v.m_v.lVal = value;
    return v;
}

Variant Variant::real(double value) {
    Variant v;
    v.m_v.vt = VT_R8;
    v.m_v.dblVal = value;
    return v;
}

Variant Variant::text(std::wstring_view value) {
    Variant v;
    v.m_v.vt = VT_BSTR;
    v.m_v.bstrVal = Bstr(value).release();
    return v;
}

Variant Variant::missing() {
    Variant v;
    v.m_v.vt = VT_ERROR;
    v.m_v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

Variant Variant::adopt(VARIANT& raw) {
    Variant v;
    v.m_v = raw;
    VariantInit(&raw);
    return v;
}

VARIANT* Variant::out() {
    VariantClear(&m_v);
    return &m_v;
}

ComResult<std::wstring> Variant::toText() const {
    const auto base = static_cast<VARTYPE>(m_v.vt & VT_TYPEMASK);
    if (m_v.vt == VT_BSTR)
        return m_v.bstrVal ? std::wstring(m_v.bstrVal, SysStringLen(m_v.bstrVal)) : std::wstring();
    if (base == VT_EMPTY || base == VT_NULL)
        return std::wstring();
    if (base == VT_ERROR || base == VT_DISPATCH || base == VT_UNKNOWN || (m_v.vt & VT_ARRAY)) {
        ComError error;
        error.code = static_cast<std::uint32_t>(DISP_E_TYPEMISMATCH);
        error.message = L"значение не текст и не число (тип " + std::to_wstring(m_v.vt) +
                        L", код " + hexCode(error.code) + L")";
        return error;
    }
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeTypeEx(&converted, const_cast<VARIANT*>(&m_v),
                                           LOCALE_USER_DEFAULT, VARIANT_ALPHABOOL, VT_BSTR);
    if (FAILED(hr))
        return describeFailure(L"преобразование значения в текст", hr);
    Variant owned = adopt(converted);
    return owned.toText();
}

ComResult<double> Variant::toNumber() const {
    if (m_v.vt == VT_R8)
        return m_v.dblVal;
    const auto base = static_cast<VARTYPE>(m_v.vt & VT_TYPEMASK);
    if (base == VT_EMPTY || base == VT_NULL || base == VT_ERROR || base == VT_DISPATCH ||
        base == VT_UNKNOWN || (m_v.vt & VT_ARRAY)) {
        ComError error;
        error.code = static_cast<std::uint32_t>(DISP_E_TYPEMISMATCH);
        error.message = L"значение не число (тип " + std::to_wstring(m_v.vt) + L", код " +
                        hexCode(error.code) + L")";
        return error;
    }
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr =
        VariantChangeTypeEx(&converted, const_cast<VARIANT*>(&m_v), LOCALE_USER_DEFAULT, 0, VT_R8);
    if (FAILED(hr))
        return describeFailure(L"преобразование значения в число", hr);
    return converted.dblVal;
}

ComResult<Dispatch> Variant::toDispatch() const {
    if (m_v.vt == VT_DISPATCH && m_v.pdispVal)
        return Dispatch::share(m_v.pdispVal);
    if (m_v.vt == (VT_DISPATCH | VT_BYREF) && m_v.ppdispVal && *m_v.ppdispVal)
        return Dispatch::share(*m_v.ppdispVal);
    ComError error;
    error.code = static_cast<std::uint32_t>(DISP_E_TYPEMISMATCH);
    error.message = L"вместо объекта получено значение типа " + std::to_wstring(m_v.vt) +
                    L" (код " + hexCode(error.code) + L")";
    return error;
}

// ---- Failures

namespace {

// Russian descriptions of the codes an automation client meets most, so that the
// user reads the same text on every Windows, whatever language it speaks.
const wchar_t* ownDescription(HRESULT hr) {
    switch (static_cast<std::uint32_t>(hr)) {
    case 0x80020003:
        return L"у объекта нет такого свойства или метода";
    case 0x80020004:
        return L"не найден обязательный аргумент";
    case 0x80020005:
        return L"аргумент неподходящего типа";
    case 0x80020006:
        return L"объект не знает такого имени";
    case 0x80020007:
        return L"объект не принимает именованных аргументов";
    case 0x80020009:
        return L"приложение сообщило об ошибке";
    case 0x8002000B:
        return L"индекс вне допустимого диапазона";
    case 0x8002000E:
        return L"неверное число аргументов";
    case 0x80010001:
        return L"приложение отклонило вызов";
    case 0x8001010A:
        return L"приложение занято";
    case 0x80010108:
        return L"приложение закрыто";
    case 0x800706BA:
        return L"приложение недоступно";
    case 0x800401F0:
        return L"COM не инициализирован в этом потоке";
    case 0x800401F3:
        return L"программа не зарегистрирована на этом компьютере";
    case 0x80040154:
        return L"класс не зарегистрирован";
    case 0x80080005:
        return L"не удалось запустить приложение";
    case 0x80070005:
        return L"доступ запрещён";
    case 0x8007000E:
        return L"недостаточно памяти";
    case 0x80070057:
        return L"недопустимый аргумент";
    case 0x80004002:
        return L"объект не поддерживает нужный интерфейс";
    case 0x80004005:
        return L"неизвестная ошибка";
    default:
        return nullptr;
    }
}

// Without the full stop and line break that descriptions end with, so that the code
// can follow in brackets.
void trimEnd(std::wstring& text) {
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
}

} // namespace

std::wstring systemMessage(HRESULT hr) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length && buffer)
        text.assign(buffer, length);
    LocalFree(buffer);
    trimEnd(text);
    return text;
}

ComError describeFailure(std::wstring_view what, HRESULT hr, const EXCEPINFO* excepInfo) {
    ComError error;
    HRESULT code = hr;
    std::wstring description;
    if (hr == DISP_E_EXCEPTION && excepInfo) {
        if (excepInfo->scode != 0)
            code = excepInfo->scode;
        if (excepInfo->wCode != 0)
            error.applicationNumber = excepInfo->wCode;
        else if (HRESULT_FACILITY(code) == FACILITY_CONTROL)
            error.applicationNumber = HRESULT_CODE(code);
        if (excepInfo->bstrDescription)
            description.assign(excepInfo->bstrDescription,
                               SysStringLen(excepInfo->bstrDescription));
        trimEnd(description);
    }
    if (description.empty()) {
        if (const wchar_t* own = ownDescription(code))
            description = own;
        else
            description = systemMessage(code);
    }
    error.code = static_cast<std::uint32_t>(code);

    std::wstring text(what);
    text += L": ";
    if (!description.empty()) {
        text += description + L" (";
        if (error.applicationNumber != 0)
            text += L"ошибка " + std::to_wstring(error.applicationNumber) + L", ";
    } else if (error.applicationNumber != 0) {
        text += L"ошибка приложения " + std::to_wstring(error.applicationNumber) + L" (";
    } else {
        text += L"ошибка (";
    }
    text += L"код " + hexCode(error.code) + L")";
    error.message = std::move(text);
    return error;
}

// ---- Calls

namespace {

ComResult<Variant> invoke(IDispatch* object, std::wstring_view name, WORD flags,
                          const std::vector<Variant>& args, const std::vector<NamedArgument>& named,
                          const Variant* putValue) {
    const std::wstring quoted = L"«" + std::wstring(name) + L"»";
    if (!object)
        return describeFailure(quoted, E_POINTER);

    // The member's name first, then the names of the named arguments.
    std::vector<std::wstring> names;
    names.reserve(1 + named.size());
    names.emplace_back(name);
    for (const NamedArgument& argument : named)
        names.push_back(argument.name);
    std::vector<LPOLESTR> namePointers;
    for (std::wstring& n : names)
        namePointers.push_back(n.data());
    std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
    HRESULT hr =
        object->GetIDsOfNames(IID_NULL, namePointers.data(), static_cast<UINT>(namePointers.size()),
                              LOCALE_USER_DEFAULT, ids.data());
    if (FAILED(hr)) {
        // DISP_E_UNKNOWNNAME names the member or an argument; say which.
        std::wstring what = quoted;
        for (std::size_t i = 1; i < ids.size(); ++i)
            if (ids[i] == DISPID_UNKNOWN)
                what += L", аргумент «" + names[i] + L"»";
        return describeFailure(what, hr);
    }

    // DISPPARAMS holds the named arguments first, then the positional ones in reverse
    // order. The VARIANTs are lent to the call, which must not free them.
    std::vector<VARIANTARG> slots;
    std::vector<DISPID> namedIds;
    if (putValue) {
        slots.push_back(putValue->get());
        namedIds.push_back(DISPID_PROPERTYPUT);
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        slots.push_back(named[i].value.get());
        namedIds.push_back(ids[i + 1]);
    }
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        slots.push_back(it->get());

    DISPPARAMS params{};
    params.rgvarg = slots.empty() ? nullptr : slots.data();
    params.cArgs = static_cast<UINT>(slots.size());
    params.rgdispidNamedArgs = namedIds.empty() ? nullptr : namedIds.data();
    params.cNamedArgs = static_cast<UINT>(namedIds.size());

    Variant result;
    EXCEPINFO excepInfo{};
    UINT argError = 0;
    hr = object->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                        putValue ? nullptr : result.out(), &excepInfo, &argError);
    if (hr == DISP_E_EXCEPTION && excepInfo.pfnDeferredFillIn)
        excepInfo.pfnDeferredFillIn(&excepInfo);
    ComResult<Variant> outcome = SUCCEEDED(hr)
                                     ? ComResult<Variant>(std::move(result))
                                     : ComResult<Variant>(describeFailure(quoted, hr, &excepInfo));
    SysFreeString(excepInfo.bstrSource);
    SysFreeString(excepInfo.bstrDescription);
    SysFreeString(excepInfo.bstrHelpFile);
    return outcome;
}

ComResult<Dispatch> asObject(ComResult<Variant> value, std::wstring_view name) {
    if (!value)
        return value.error();
    ComResult<Dispatch> object = value.value().toDispatch();
    if (!object) {
        ComError error = object.error();
        error.message = L"«" + std::wstring(name) + L"»: " + error.message;
        return error;
    }
    return object;
}

} // namespace

ComResult<Dispatch> createLocalServer(std::wstring_view progId) {
    const std::wstring id(progId);
    const std::wstring what = L"«" + id + L"»";
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(id.c_str(), &clsid);
    if (FAILED(hr)) {
        ComError error = describeFailure(what, hr);
        if (hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG)
            error.kind = ComErrorKind::NotInstalled;
        return error;
    }
    Dispatch object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(object.put()));
    if (FAILED(hr)) {
        ComError error = describeFailure(what, hr);
        if (hr == REGDB_E_CLASSNOTREG)
            error.kind = ComErrorKind::NotInstalled;
        return error;
    }
    return object;
}

ComResult<Variant> getProperty(IDispatch* object, std::wstring_view name,
                               const std::vector<Variant>& args) {
    return invoke(object, name, DISPATCH_PROPERTYGET, args, {}, nullptr);
}

ComResult<Dispatch> getObject(IDispatch* object, std::wstring_view name,
                              const std::vector<Variant>& args) {
    return asObject(getProperty(object, name, args), name);
}

ComStatus putProperty(IDispatch* object, std::wstring_view name, const Variant& value,
                      const std::vector<Variant>& args) {
    return statusOf(invoke(object, name, DISPATCH_PROPERTYPUT, args, {}, &value));
}

ComResult<Variant> callMethod(IDispatch* object, std::wstring_view name,
                              const std::vector<Variant>& args,
                              const std::vector<NamedArgument>& named) {
    return invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, named, nullptr);
}

ComResult<Dispatch> callObject(IDispatch* object, std::wstring_view name,
                               const std::vector<Variant>& args,
                               const std::vector<NamedArgument>& named) {
    return asObject(callMethod(object, name, args, named), name);
}

ComResult<Dispatch> objectAt(IDispatch* object, std::initializer_list<Member> path) {
    Dispatch current = Dispatch::share(object);
    for (const Member& member : path) {
        ComResult<Dispatch> next = member.call ? callObject(current.get(), member.name, member.args)
                                               : getObject(current.get(), member.name, member.args);
        if (!next)
            return next.error();
        current = std::move(next).value();
    }
    return current;
}

} // namespace kvitor::com

/*
 * Sets COM up for a thread and owns the reference to an automated Office application. ComApartment
 * initialises COM and installs a message filter that makes COM repeat calls a busy server turns
 * down; its destructor undoes both in reverse order. ApplicationObject is the base of a driver: it
 * creates the server, switches its alerts off and puts the application's name into error messages.
 * The apartment has to outlive the application objects, since their references are COM pointers.
 */
#include "com/comapplication.h"

#include "com/dispatch.h"

namespace kvitor::com {

namespace {

// COM interfaces have no virtual destructor by design: objects delete themselves in
// Release().
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Retries the calls a busy server rejects (a Word still starting, an Excel showing a
// dialog) instead of failing them with RPC_E_SERVERCALL_RETRYLATER.
class RetryingMessageFilter final : public IMessageFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMessageFilter)) {
            *out = static_cast<IMessageFilter*>(this);
            // The pointer handed out carries a reference that the caller releases.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&m_refs));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        return SERVERCALL_ISHANDLED;
    }
    // COM takes a result of 100 or more as milliseconds to wait before trying again. A busy server
    // is thus asked every 250 ms; at 59900 ms elapsed it is asked again, at 60000 the call is
    // cancelled. A SERVERCALL_REJECTED answer is cancelled at once.
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsed, DWORD rejectType) override {
        constexpr DWORD giveUpAfterMs = 60000;
        constexpr DWORD retryAfterMs = 250;
        if (rejectType == SERVERCALL_RETRYLATER && elapsed < giveUpAfterMs)
            return retryAfterMs;
        return static_cast<DWORD>(-1); // cancel the call
    }
    // Keeps waiting for the reply, with COM's default treatment of the window messages that arrive
    // meanwhile.
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override {
        return PENDINGMSG_WAITDEFPROCESS;
    }

private:
    // Starts at 1 for the creator, so Release() alone destroys a filter that was not registered.
    LONG m_refs = 1;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace

ComApartment::ComApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already initialised on this thread (Qt does OleInitialize); balanced too.
    m_uninitialize = SUCCEEDED(hr);
    // A failure such as RPC_E_CHANGED_MODE must not be balanced with CoUninitialize(), hence the
    // separate flag for the destructor.
    m_ok = SUCCEEDED(hr);
    if (!m_ok)
        return;
    auto* filter = new RetryingMessageFilter;
    IMessageFilter* previous = nullptr;
    if (SUCCEEDED(CoRegisterMessageFilter(filter, &previous))) {
        // Keeps the creator's reference beside the one COM took, so the destructor has two to
        // release.
        m_filter = filter;
        m_previousFilter = previous;
    } else {
        filter->Release();
    }
}

ComApartment::~ComApartment() {
    // All of this has to happen before CoUninitialize(), while COM still runs on the thread.
    if (m_filter) {
        IMessageFilter* ours = nullptr;
        CoRegisterMessageFilter(static_cast<IMessageFilter*>(m_previousFilter), &ours);
        if (ours)
            ours->Release(); // the reference COM held
        // Registering it again gave COM a reference of its own, so ours from the constructor can
        // go.
        if (m_previousFilter)
            static_cast<IMessageFilter*>(m_previousFilter)->Release();
        static_cast<IMessageFilter*>(m_filter)->Release();
    }
    if (m_uninitialize)
        CoUninitialize();
}

bool isRegistered(std::wstring_view progId) {
    // Copied because a view need not end in the null that CLSIDFromProgID() expects.
    const std::wstring id(progId);
    CLSID clsid;
    return SUCCEEDED(CLSIDFromProgID(id.c_str(), &clsid));
}

// Only a view of name is kept, so its characters must outlive the object, as a literal's do.
ApplicationObject::ApplicationObject(IDispatch* application, std::wstring_view name)
    : m_app(application)
    , m_name(name) {
    if (m_app)
        m_app->AddRef();
}

// The source is left with null, so its destructor releases nothing.
ApplicationObject::ApplicationObject(ApplicationObject&& other) noexcept
    : m_app(std::exchange(other.m_app, nullptr))
    , m_name(other.m_name) {}

ApplicationObject& ApplicationObject::operator=(ApplicationObject&& other) noexcept {
    // Without this check a self-move would release the application and lose it.
    if (this != &other) {
        release();
        m_app = std::exchange(other.m_app, nullptr);
        m_name = other.m_name;
    }
    return *this;
}

ApplicationObject::~ApplicationObject() {
    release();
}

void ApplicationObject::release() {
    // The member is cleared before the release, so a repeated call does nothing.
    if (IDispatch* application = std::exchange(m_app, nullptr))
        application->Release();
}

// For example, "Microsoft Excel не смог закрыть книгу. " followed by the original text. Kind and
// code are kept for the caller to tell failures apart.
ComError ApplicationObject::failed(const ComError& error, std::wstring_view action) const {
    ComError result = error;
    result.message =
        std::wstring(m_name) + L" не смог " + std::wstring(action) + L". " + error.message;
    return result;
}

ComResult<Dispatch> ApplicationObject::createServer(std::wstring_view progId,
                                                    std::wstring_view name) {
    ComResult<Dispatch> created = createLocalServer(progId);
    if (created)
        return created;
    // Only the message is rewritten; kind and code stay those of the failed creation.
    ComError error = created.error();
    if (error.kind == ComErrorKind::NotInstalled)
        error.message = std::wstring(name) +
                        L" не найден: на этом компьютере не зарегистрирован объект «" +
                        std::wstring(progId) + L"» (код " + hexCode(error.code) + L").";
    else
        error.message = L"Не удалось запустить " + std::wstring(name) + L". " + error.message;
    return error;
}

// Calls the virtual quit(), so it belongs after construction, not in a constructor. The outcome of
// quit() is dropped because the first error is the one to report.
ComStatus ApplicationObject::turnAlertsOff(const Variant& off) {
    ComStatus alerts = putProperty(m_app, L"DisplayAlerts", off);
    if (!alerts) {
        (void)quit();
        return failed(alerts.error(), L"отключить свои предупреждения");
    }
    return {};
}

} // namespace kvitor::com

// COM initialisation for a thread, as the program's start-up makes it.
#include "com/comapplication.h"
#include "com/dispatch.h"
#include "testing.h"

namespace {

using namespace kvitor::com;
using namespace kvitor::testing;

// Checks that COM works on a thread just as long as a ComApartment lives there, and that a start
// without one reports the real cause. The probe creates an in-process object and hands back the
// HRESULT, releasing the object on return, before a caller's apartment closes. Threads of their
// own are used because COM is initialised per thread and the runner's thread already has its
// apartment.
HRESULT createFileSystemObject() {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(L"Scripting.FileSystemObject", &clsid);
    if (FAILED(hr))
        return hr;
    Dispatch object;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                            reinterpret_cast<void**>(object.put()));
}

// Each default is the opposite of what the test expects, so a thread that never ran cannot pass.
struct ThreadOutcome {
    HRESULT beforeApartment = S_OK;
    bool apartmentOk = false;
    HRESULT insideApartment = E_FAIL;
    HRESULT afterApartment = S_OK;
};

DWORD WINAPI freshThread(void* parameter) {
    auto* outcome = static_cast<ThreadOutcome*>(parameter);
    outcome->beforeApartment = createFileSystemObject();
    {
        // The braces end the apartment before the last probe, which must fail again.
        const ComApartment apartment;
        outcome->apartmentOk = apartment.ok();
        outcome->insideApartment = createFileSystemObject();
    }
    outcome->afterApartment = createFileSystemObject();
    return 0;
}

KV_TEST(comApartment_initialisesItsThreadForItsLifetime) {
    ThreadOutcome outcome;
    HANDLE thread = CreateThread(nullptr, 0, &freshThread, &outcome, 0, nullptr);
    REQUIRE(thread != nullptr);
    CHECK_EQ(WaitForSingleObject(thread, 30000), DWORD(WAIT_OBJECT_0));
    CloseHandle(thread);
    // HRESULT is signed; the cast lets it compare with the unsigned code.
    CHECK_EQ(static_cast<std::uint32_t>(outcome.beforeApartment),
             0x800401F0u); // CO_E_NOTINITIALIZED
    CHECK(outcome.apartmentOk);
    CHECK_EQ(static_cast<std::uint32_t>(outcome.insideApartment), 0u);
    CHECK_EQ(static_cast<std::uint32_t>(outcome.afterApartment), 0x800401F0u);
}

// Closing the inner apartment must undo its own initialisation alone: the probe after the braces
// still succeeds.
KV_TEST(comApartment_secondOnTheSameThread_leavesTheFirstWorking) {
    {
        const ComApartment again; // the runner's apartment is already there
        CHECK(again.ok());
    }
    CHECK_EQ(static_cast<std::uint32_t>(createFileSystemObject()), 0u);
}

KV_TEST(notInitialised_startGivesTheReasonNotAMissingApplication) {
    struct Outcome {
        ComError word;
    } outcome;
    // Captures nothing, so it converts to a plain function pointer; the outcome travels through
    // the parameter.
    auto body = [](void* parameter) -> DWORD {
        auto* out = static_cast<Outcome*>(parameter);
        ComResult<Dispatch> created = createLocalServer(L"Scripting.FileSystemObject");
        if (!created)
            out->word = created.error();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 0, body, &outcome, 0, nullptr);
    REQUIRE(thread != nullptr);
    CHECK_EQ(WaitForSingleObject(thread, 30000), DWORD(WAIT_OBJECT_0));
    CloseHandle(thread);
    CHECK(outcome.word.kind == ComErrorKind::Call);
    CHECK_EQ(outcome.word.message,
             std::wstring(L"«Scripting.FileSystemObject»: COM не инициализирован в этом потоке "
                          L"(код 0x800401F0)"));
}

} // namespace

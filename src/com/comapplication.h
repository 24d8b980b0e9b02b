#pragma once

#include "com/comerror.h"

#include <string>
#include <string_view>

struct IDispatch;

namespace kvitor::com {

template <typename T>
class ComPtr;
using Dispatch = ComPtr<IDispatch>;
class Variant;

// COM for the calling thread as a single-threaded apartment, for the life of the
// object; made once on the user-interface thread at start-up, before any automation
// call. While it lives, a call that Word or Excel rejects because it is busy is
// retried for up to a minute instead of failing at once.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // False when COM could not be initialised at all; the thread then already runs
    // in a multi-threaded apartment or COM is unusable, and automation may fail.
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_uninitialize = false;
    void* m_previousFilter = nullptr;
    void* m_filter = nullptr;
};

// Whether the program identifier is registered on this computer (CLSIDFromProgID
// succeeds), without starting anything.
bool isRegistered(std::wstring_view progId);

// The owned application object of a Word or Excel driver: one reference, let go of
// on release() or destruction, handed on by moving.
class ApplicationObject {
public:
    ApplicationObject(ApplicationObject&& other) noexcept;
    ApplicationObject& operator=(ApplicationObject&& other) noexcept;
    ApplicationObject(const ApplicationObject&) = delete;
    ApplicationObject& operator=(const ApplicationObject&) = delete;
    virtual ~ApplicationObject();

    // Lets go of the application object; an application left visible stays for the
    // user, the program keeps no link to it.
    void release();
    // Ends the application without a question.
    virtual ComStatus quit() = 0;

protected:
    // Takes a reference of its own to application; name is how messages call it
    // ("Microsoft Word").
    ApplicationObject(IDispatch* application, std::wstring_view name);

    // Creates progId as a local server. Fails with ComErrorKind::NotInstalled and a
    // message naming the application and the identifier when it is not registered.
    static ComResult<Dispatch> createServer(std::wstring_view progId, std::wstring_view name);
    // DisplayAlerts = off. A failure ends the application, which nobody else will ever
    // see, rather than leave it hidden.
    ComStatus turnAlertsOff(const Variant& off);

    IDispatch* app() const { return m_app; }
    // error, its message preceded by "<name> не смог <action>. ".
    ComError failed(const ComError& error, std::wstring_view action) const;
    // The outcome, a failure worded as failed() words it.
    template <typename T>
    ComResult<T> worded(ComResult<T> outcome, std::wstring_view action) const {
        if (!outcome)
            return failed(outcome.error(), action);
        return outcome;
    }

private:
    IDispatch* m_app = nullptr;
    std::wstring_view m_name;
};

} // namespace kvitor::com

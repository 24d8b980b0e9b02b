#pragma once

#include "com/comerror.h"

#include <string>
#include <string_view>

struct IDispatch;

namespace kvitor::com {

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
    ~ApplicationObject();

    // Lets go of the application object; an application left visible stays for the
    // user, the program keeps no link to it.
    void release();

protected:
    // Takes a reference of its own to application.
    explicit ApplicationObject(IDispatch* application);

    IDispatch* app() const { return m_app; }
    // error, its message preceded by "<appName> не смог <action>. ".
    ComError failed(const ComError& error, std::wstring_view appName,
                    std::wstring_view action) const;

private:
    IDispatch* m_app = nullptr;
};

} // namespace kvitor::com

#pragma once

#include "common/programdir.h"
#include "office/office.h"

#include <memory>

namespace kvitor {

// The office engines the program prints with, alive as long as the main window. On
// Windows Word and Excel through COM where they are installed; otherwise the built-in
// engine, which fills the templates itself and prints and shows the filled copy through
// LibreOffice where it is found, and through the program's own renderer (Qt's printing
// and preview) where it is not. Made at start,
// they first clear the user's private folder of what earlier runs left and nothing shows
// any more (PrivateFolder::removeStale()).
class OfficeEngines {
public:
    OfficeEngines();
    ~OfficeEngines();
    OfficeEngines(const OfficeEngines&) = delete;
    OfficeEngines& operator=(const OfficeEngines&) = delete;

    // The engine the print operations are given.
    OfficeEngine& engine();

    // Starts the office the built-in engine prints through in the background, so that the
    // first press finds it ready; returns at once. Called as a tax form window opens.
    void prewarm();

    // What a thread needs before it prints with engine(): COM on Windows, kept for the
    // thread's life; nothing elsewhere.
    static std::shared_ptr<void> prepareThread();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace kvitor

#pragma once

// The interface between the warm office (QtCore) and the module that speaks LibreOffice's
// UNO (libkvitor_uno.so, built only where the LibreOffice SDK is installed). The module is
// loaded at run time, so the program starts and falls back to one LibreOffice per press
// where the module or LibreOffice's own libraries are missing. Nothing here throws and
// nothing here uses Qt: the module links LibreOffice's libraries only.

#include <string>

namespace kvitor::uno {

// How one print through the office ended.
struct PrintReport {
    enum class Kind {
        Printed,     // the office handed the job to the printing system
        NotReached,  // no office answered on the pipe (still starting, or gone)
        Lost,        // the connection broke during the call: the office died or was killed
        LoadFailed,  // the office is fine but could not open the file
        PrintFailed, // the office opened the file but the printing system refused the job
    };
    Kind kind = Kind::NotReached;
    // The office reported the job as handed over before the connection broke.
    bool handedOver = false;
    // The office's own words, for the message shown to the user.
    std::string detail;
};

class OfficeClient {
public:
    virtual ~OfficeClient() = default;

    // Connects to the office accepting on the named pipe; gives false and the reason when
    // no office answers there. A connection made earlier to another pipe is dropped.
    virtual bool connect(const std::string& pipeName, std::string& error) = 0;
    // Opens the file (a file:// URL) hidden and read-only, prints it on the default printer,
    // waits until the job has been handed over and closes the document.
    virtual PrintReport print(const std::string& fileUrl) = 0;
    // Opens the file (a file:// URL) hidden and read-only, asks for the printer it would
    // print on and closes it, printing nothing: the office then has the parts loaded that
    // files of that kind need. Gives false and the reason when that failed.
    virtual bool open(const std::string& fileUrl, std::string& error) = 0;
    // Forgets the connection, for instance after the office was ended.
    virtual void disconnect() = 0;
};

// The module's one entry point, looked up by this name. officeProgramDir is LibreOffice's
// "program" folder (which holds fundamentalrc and the type libraries). Gives null and the
// reason when the module cannot start UNO there.
using CreateClientFunction = OfficeClient* (*)(const char* officeProgramDir, std::string* error);
inline constexpr const char* createClientSymbol = "kvitorCreateOfficeClient";

} // namespace kvitor::uno

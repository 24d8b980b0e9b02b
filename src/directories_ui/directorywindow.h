#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "directories/directoryid.h"

class QMdiSubWindow;

namespace kvitor {

// Creates and loads the window of a directory: Form1, Form2 or Form3. The caller adds
// it to the main window's workspace and shows it; it deletes itself when closed.
QMdiSubWindow* createDirectoryWindow(DirectoryId id, const ProgramDir& dir, Prompter& prompter);

} // namespace kvitor

#pragma once

class QMdiSubWindow;

namespace kvitor {

// Creates the About box Form7 "О программе ...": the program's name, its version and
// the feedback address in a frame, and the button "ОК" (also pressed by Esc) that
// closes it. The caller adds it to the workspace; it deletes itself when closed.
QMdiSubWindow* createAboutBox();

} // namespace kvitor

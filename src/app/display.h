#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace kvitor {

// Whether a graphical display can be reached with this environment. On Linux that
// takes DISPLAY or WAYLAND_DISPLAY, or a platform named in QT_QPA_PLATFORM (such as
// "offscreen"); elsewhere the desktop is always there.
bool displayAvailable(const QProcessEnvironment& env);

// The one line the program prints instead of starting when there is no display.
QString noDisplayMessage();

} // namespace kvitor

/*
 * Decides from the environment variables alone, without trying to connect, whether a display can
 * be expected, and supplies the message for when there is none.
 */
#include "app/display.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

bool displayAvailable(const QProcessEnvironment& env) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A variable set to an empty string counts as not set.
    const auto isSet = [&env](const QString& name) { return !env.value(name).isEmpty(); };
    return isSet(u"DISPLAY"_s) || isSet(u"WAYLAND_DISPLAY"_s) || isSet(u"QT_QPA_PLATFORM"_s);
#else
    Q_UNUSED(env);
    return true;
#endif
}

QString noDisplayMessage() {
    return u"Квитор не запущен: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY)."_s;
}

} // namespace kvitor

/*
 * Picks the platform at compile time through Qt's Q_OS macros, then words two user messages by it.
 * Both functions take the platform as an argument, so either wording can be produced on any
 * system.
 */
#include "common/platform.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

Platform currentPlatform() {
#if defined(Q_OS_WIN)
    return Platform::Windows;
#elif defined(Q_OS_LINUX)
    return Platform::Linux;
#else
    return Platform::Other;
#endif
}

QString libreOfficeInstallAdvice(Platform platform) {
    switch (platform) {
    case Platform::Linux:
        return u"Установите пакеты libreoffice-writer и libreoffice-calc (например, командой "
               u"«sudo apt install libreoffice-writer libreoffice-calc») и повторите."_s;
    case Platform::Windows:
    case Platform::Other:
        // Leaves the switch for the shared return below; with no default label, a compiler can
        // warn when a new Platform value is not handled.
        break;
    }
    return u"Установите LibreOffice (бесплатный офисный пакет) и повторите."_s;
}

QString noDefaultPrinterMessage(Platform platform) {
    if (platform == Platform::Windows)
        return u"Не настроен принтер по умолчанию. Подключите принтер и назначьте его принтером "
               u"по умолчанию в параметрах Windows («Принтеры и сканеры»), затем повторите "
               u"печать."_s;
    // Other gets the CUPS wording along with Linux.
    return u"Не настроен принтер по умолчанию. Подключите принтер и назначьте его принтером "
           u"по умолчанию в настройках печати системы (CUPS), затем повторите печать."_s;
}

} // namespace kvitor

/*
 * Lets a finished print end the program in the ordinary way and cuts the process off when the
 * runner misses the limit.
 */
#include "app_ui/programend.h"

#include "app/instancelock.h"
#include "printing/printrunner.h"

#include <cstdio>
#include <cstdlib>

namespace kvitor {

int endPrinting(PrintRunner& runner, InstanceLock& lock, int status,
                std::chrono::milliseconds limit) {
    if (runner.finish(limit))
        return status;
    std::fputs("Квитор: печать не закончилась (она ждёт ответа системы); программа завершается "
               "без неё.\n",
               stderr);
    // Given up by hand, since _Exit runs no destructors.
    lock.release();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace kvitor

/*
 * Maps each directory to a new ChildWindow with a fixed object name, caption and size. No parent
 * is passed, so the caller has to take charge of the returned window.
 */
#include "directories/directorywindow.h"

#include "ui/childwindow.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

QMdiSubWindow* createDirectoryWindow(DirectoryId id, const ProgramDir&, Prompter&)
{
    switch (id) {
    case DirectoryId::Banks:
        return new ChildWindow(u"Form1"_s, u"Банки"_s, ChildWindow::Frame::FixedSingle, 5040, 4485);
    case DirectoryId::Recipients:
        return new ChildWindow(u"Form2"_s, u"Получатели платежа"_s, ChildWindow::Frame::FixedSingle,
                               5025, 4560);
    case DirectoryId::PaymentTypes:
        return new ChildWindow(u"Form3"_s, u"Виды платежей"_s, ChildWindow::Frame::FixedSingle, 5625,
                               3825);
    }
    // Reached only with a value outside the enumeration, since each case returns.
    return nullptr;
}

} // namespace kvitor

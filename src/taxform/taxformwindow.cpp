#include "taxform/taxformwindow.h"

#include "ui/childwindow.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

QMdiSubWindow* createTaxFormWindow(TaxFormVariant variant, const ProgramDir&, Prompter&,
                                   PrintHandler&)
{
    if (variant == TaxFormVariant::Current)
        return new ChildWindow(u"Form5"_s, u"ПД-4сб  (налог) Новая"_s, ChildWindow::Frame::Sizable,
                               9015, 6630);
    return new ChildWindow(u"Form4"_s, u"ПД-4сб  (налог)"_s, ChildWindow::Frame::Sizable, 9015, 6630);
}

} // namespace kvitor

#include "printing/printoperations.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

OfficePrintHandler::OfficePrintHandler(OfficeEngine& engine, Prompter& prompter, ProgramDir dir)
    : m_engine(engine)
    , m_prompter(prompter)
    , m_dir(std::move(dir))
{
}

// Placeholder until the print operations are built.
void OfficePrintHandler::print(PrintButton, const PaymentFormSource&, RequisiteTables&)
{
    m_prompter.error(u"Ошибка!"_s, u"Печать пока не подключена."_s);
}

} // namespace kvitor

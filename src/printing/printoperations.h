#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "printing/office.h"
#include "taxform/paymentform.h"

namespace kvitor {

// The three print buttons of the tax form windows, carried out against an office engine.
class OfficePrintHandler final : public PrintHandler {
public:
    OfficePrintHandler(OfficeEngine& engine, Prompter& prompter, ProgramDir dir);

    void print(PrintButton button, const PaymentFormSource& form, RequisiteTables& tables) override;

private:
    OfficeEngine& m_engine;
    Prompter& m_prompter;
    ProgramDir m_dir;
};

} // namespace kvitor

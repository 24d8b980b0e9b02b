#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "office/office.h"
#include "taxform/paymentform.h"

#include <QLocale>

namespace kvitor {

// The three print buttons of the tax form windows, carried out against an office engine.
//
// The word form and the front side build the requisite tables from the directory files
// and take the rows at the request's positions; the back side takes only the texts.
// Before any application is started, every fault that can be seen then (nothing chosen
// in a list, a position past the last record, a directory file missing or unreadable, a
// chosen line with too few fields, a chosen row that holds another record than the item
// its list shows, a missing template) is told in one error message and nothing is started.
// A step that fails once the application runs closes the template without saving,
// quits and releases the application, even with the preview on, and one error message
// says what failed with the engine's reason. No program file is ever written.
//
// The word form and the front side also carry the document's payment QR code, put at
// the template's marks (qrMarks()) after the cell writes; a template without them, or a
// document without a valid payload, prints without it. Both take the request's texts
// for it, the total by `locale`'s rules.
//
// The word form also refuses, before anything starts, a code spread one character per
// box that is longer than the boxes the template file offers it (templateboxes.h), where
// the engine can read the template without starting an application.
class OfficePrintHandler final : public PrintHandler {
public:
    OfficePrintHandler(OfficeEngine& engine, Prompter& prompter, ProgramDir dir,
                       QLocale locale = QLocale());

    void print(const PrintRequest& request) override;

private:
    OfficeEngine& m_engine;
    Prompter& m_prompter;
    ProgramDir m_dir;
    QLocale m_locale;
};

} // namespace kvitor

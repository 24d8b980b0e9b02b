/*
 * Supplies an engine that starts no application: both create calls return the same Error, so a
 * caller gets a valid engine and a failed Result instead of a null pointer.
 */
#include "app/officeengines.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

class UnavailableOfficeEngine final : public OfficeEngine {
public:
    Result<std::unique_ptr<WordProcessor>> createWordProcessor() override { return failure(); }
    Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() override { return failure(); }

private:
    static Error failure() { return {u"Печать недоступна: не найдено офисное приложение."_s}; }
};

} // namespace

std::unique_ptr<OfficeEngine> makeOfficeEngine(const ProgramDir&) {
    return std::make_unique<UnavailableOfficeEngine>();
}

} // namespace kvitor

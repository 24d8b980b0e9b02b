#pragma once

#include "common/programdir.h"
#include "printing/office.h"

#include <memory>

namespace kvitor {

// The office engine with which this build prints. Until an engine is built in, every
// attempt to start an application fails with a message telling the user so.
std::unique_ptr<OfficeEngine> makeOfficeEngine(const ProgramDir& dir);

} // namespace kvitor

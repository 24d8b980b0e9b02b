#include "common/prompter.h"

namespace kvitor {

Prompter::~Prompter() = default;

} // namespace kvitor

#pragma once

#include <QStringView>

namespace kvitor {

// The address to which users send their wishes, suggestions and reviews, shown on the
// About box's feedback line. A neutral placeholder until the maker publishes one.
inline constexpr QStringView feedbackAddress = u"kvitor@localhost";

} // namespace kvitor

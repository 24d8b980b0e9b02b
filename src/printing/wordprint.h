#pragma once

#include "common/result.h"
#include "office/office.h"
#include "printing/wordcellmap.h"

#include <QList>
#include <QString>

#include <functional>

namespace kvitor {

// Starts a word processor, opens the template read-only, shows or hides the window by
// `preview` (the switch at the press), makes the writes in order, puts each picture at its
// bookmark (one the document lacks is left out) and reads the switch again through
// `previewNow`: ticked,
// the application is let go showing the filled document; clear, the document is
// printed, closed without saving and the application quits. After any failure the
// application is closed without saving and ended, and the result says what failed.
Status printWordDocument(OfficeEngine& engine, const QString& templatePath,
                         const QList<WordCellWrite>& writes, bool preview,
                         const std::function<bool()>& previewNow,
                         const QList<MarkedPicture>& pictures = {});

} // namespace kvitor

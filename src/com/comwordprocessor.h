#pragma once

#include "com/comword.h"
#include "office/office.h"

namespace kvitor {

// WordProcessor over a running Microsoft Word. Paths are handed to Word as full
// Windows paths; a cell Word does not have fails with noSuchCellMessage().
class ComWordProcessor final : public WordProcessor {
public:
    explicit ComWordProcessor(com::WordApplication word);

    Status openDocument(const QString& path) override;
    Status setVisible(bool visible) override;
    Status setCellText(int table, int row, int column, const QString& text) override;
    // The PNG goes through a temporary file, removed once Word has embedded it.
    Result<PictureOutcome> insertPicture(const QString& bookmark, const Picture& picture) override;
    Status printOut() override;
    Status closeDocument() override;
    Status quit() override;
    Status release() override;

private:
    com::WordApplication m_word;
};

} // namespace kvitor

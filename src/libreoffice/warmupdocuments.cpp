/*
 * Builds two tiny OOXML files from parts held as string literals and writes each to disk as a ZIP
 * package with libzip. writeWarmUpDocuments() makes the folder, then hands each part list to
 * writeArchive(), which assembles the archive under a ".part" name and renames it once libzip has
 * closed it. The first failure ends the work, and its Reason goes up to the caller unchanged. The
 * part lists are constants that live as long as the program, which libzip relies on, since it
 * reads their text only when the archive is closed.
 */
#include "libreoffice/warmupdocuments.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

using Parts = std::vector<std::pair<const char*, std::string_view>>;

// A paragraph, and a table cell as the form's own template has.
const Parts wordParts = {
    {"[Content_Types].xml",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
     R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
     R"(<Default Extension="xml" ContentType="application/xml"/>)"
     R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
     R"(</Types>)"},
    {"_rels/.rels",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
     R"(</Relationships>)"},
    {"word/document.xml",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>0</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>)"
     R"(</w:body></w:document>)"},
};

// One sheet with one cell.
const Parts workbookParts = {
    {"[Content_Types].xml",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
     R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
     R"(<Default Extension="xml" ContentType="application/xml"/>)"
     R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
     R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
     R"(</Types>)"},
    {"_rels/.rels",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
     R"(</Relationships>)"},
    {"xl/workbook.xml",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
     R"(<sheets><sheet name="1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
    {"xl/_rels/workbook.xml.rels",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
     R"(</Relationships>)"},
    {"xl/worksheets/sheet1.xml",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
     R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>0</t></is></c></row></sheetData>)"
     R"(</worksheet>)"},
};

// Writes the parts as a ZIP archive at `path`, through a temporary file renamed into place;
// gives the reason when it cannot.
std::optional<Reason> writeArchive(const QString& path, const Parts& parts) {
    // The ".part" name sits in the same folder as the target, so the rename stays within one file
    // system and the final name never shows an archive still being written.
    const QString partial = path + u".part"_s;
    // A ".part" file left by an interrupted run would make zip_open() fail, because ZIP_EXCL
    // refuses an existing file. When there is none, the failed removal doesn't matter.
    QFile::remove(partial);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    // Without an archive there is no handle to ask for the error, so the text is built from the
    // code zip_open() stored. It is copied into a QString before zip_error_fini() releases the
    // error's own string.
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Reason(
            u"не удалось создать %1: %2"_s.arg(QDir::toNativeSeparators(partial), reason));
    }
    for (const auto& [name, text] : parts) {
        // The last argument, 0, tells libzip not to free the buffer. The bytes aren't copied
        // either, so they must stay valid until zip_close(); string literals do.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        // zip_file_add() gives the new entry's index, and the first is 0, so only a negative value
        // means failure. On success the archive owns the source; on failure it is still ours and
        // must be freed here. Freeing a null source does nothing.
        if (source == nullptr || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // The message belongs to the archive, so it has to be copied before zip_discard()
            // frees both.
            const QString reason = QString::fromUtf8(zip_strerror(archive));
            zip_source_free(source);
            zip_discard(archive);
            QFile::remove(partial);
            return Reason(
                u"не удалось записать %1: %2"_s.arg(QDir::toNativeSeparators(partial), reason));
        }
    }
    // The compression and the writing happen here, so a full disk, for example, shows up now and
    // not while parts are added. A failed close leaves the archive open, hence the zip_discard();
    // a successful one frees it.
    if (zip_close(archive) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        QFile::remove(partial);
        return Reason(
            u"не удалось записать %1: %2"_s.arg(QDir::toNativeSeparators(partial), reason));
    }
    // QFile::rename() doesn't overwrite, so a document from an earlier call has to go first. If it
    // can't be removed, the rename fails and reports it.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return Reason(u"не удалось переименовать %1"_s.arg(QDir::toNativeSeparators(partial)));
    }
    return std::nullopt;
}

} // namespace

Reasoned<QStringList> writeWarmUpDocuments(const QString& folder) {
    // mkpath() also succeeds when the folder already exists, so repeated calls for one folder are
    // fine.
    if (!QDir().mkpath(folder)) {
        return Reason(u"не удалось создать папку %1"_s.arg(QDir::toNativeSeparators(folder)));
    }
    const QDir dir(folder);
    // The order matters: index 0 is paired with wordParts and index 1 with workbookParts below,
    // and callers get the same order.
    const QStringList paths = {dir.filePath(u"kvitor-warm-up.docx"_s),
                               dir.filePath(u"kvitor-warm-up.xlsx"_s)};
    if (std::optional<Reason> failed = writeArchive(paths.at(0), wordParts)) {
        return std::move(*failed);
    }
    // If this one fails, the finished word document stays in the folder, but the caller gets only
    // the reason and no paths.
    if (std::optional<Reason> failed = writeArchive(paths.at(1), workbookParts)) {
        return std::move(*failed);
    }
    return paths;
}

} // namespace kvitor

/*
 * Builds small DOCX and XLSX archives in memory, reads single parts back out of archives on disk,
 * and records what an engine hands to its output. The two document builders wrap the caller's XML
 * fragments in the parts an Office package needs, with names, relationship ids and content types
 * that agree, and leave the packing to makeZip. Fragments are inserted as they are, without
 * escaping or checking, so a test can pass in broken markup on purpose. RecordingOutput notes each
 * request and copies the file's bytes at that moment, and its result is steered by fields the test
 * sets.
 */
#include "ooxmlfixtures.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace kvitor::test {

using namespace Qt::Literals::StringLiterals;

QByteArray makeZip(const Parts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close gives up the archive's hold on the source. This extra reference keeps the buffer
    // alive so that the finished archive can be read from it afterwards.
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : parts) {
        // The final 0 tells libzip not to free the data. It does not copy it either and reads it
        // during zip_close, so parts must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(),
                                                 static_cast<zip_uint64_t>(bytes.size()), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    // The archive is written into the buffer here; before this call there is nothing to measure or
    // read.
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    // Going to the end and asking for the position gives the archive's length, and going back to
    // the start makes the read begin at its first byte.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    out.resize(static_cast<qsizetype>(size));
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    // Gives back the reference taken with zip_source_keep.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// Returns an empty array when the archive cannot be opened or has no such part, so a test that
// looks for text in the part fails instead of crashing.
QByteArray zipPart(const QString& path, const std::string& name) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return {};
    QByteArray out;
    zip_stat_t stat;
    // The stat gives the size after decompression, which the output needs before zip_fread can
    // fill it.
    if (zip_stat(archive, name.c_str(), 0, &stat) == 0) {
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        out.resize(static_cast<qsizetype>(stat.size));
        zip_fread(file, out.data(), stat.size);
        zip_fclose(file);
    }
    // Closes the archive without writing anything, which suits one opened for reading.
    zip_discard(archive);
    return out;
}

// The body goes directly inside w:body and may use the prefixes w, wps and mc, the ones declared
// on the root; another prefix has to be declared in the fragment itself.
QByteArray makeDocx(const QString& body, const Parts& extra) {
    Parts parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
         "Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "relationships\"><Relationship Id=\"rId1\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" "
                        "Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml",
         (u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>"_s +
          body + u"</w:body></w:document>"_s)
             .toUtf8()},
    };
    // The extra parts are added to the three above and do not replace them: libzip refuses a
    // second entry of the same name unless told to overwrite.
    parts.insert(parts.end(), extra.begin(), extra.end());
    return makeZip(parts);
}

QByteArray makeXlsx(const std::vector<SheetFixture>& sheets, const QString& sharedStrings,
                    const QString& cellXfs, const QString& workbookExtra, const Parts& extra) {
    QString sheetList;
    // The first sheet marked active decides the workbook's activeTab, counted from 0. With none
    // marked it stays 0, the first sheet.
    int activeTab = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].active) {
            activeTab = int(i);
            break;
        }
    }
    QString rels;
    QString overrides;
    Parts parts;
    for (size_t i = 0; i < sheets.size(); ++i) {
        // This one number ties a sheet's entries together. The second sheet gets sheetId 2,
        // relationship rId2 and the part xl/worksheets/sheet2.xml, and tests rely on that when
        // they remove a part by name.
        const QString n = QString::number(i + 1);
        // An empty state leaves the attribute out, which means a visible sheet. The three values
        // are filled in by one arg call, so a percent sign in a sheet's name is not taken for a
        // placeholder.
        sheetList += u"<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"%3/>"_s.arg(
            sheets[i].name, n,
            sheets[i].state.isEmpty() ? QString() : u" state=\"%1\""_s.arg(sheets[i].state));
        rels += u"<Relationship Id=\"rId%1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" "
                "Target=\"worksheets/sheet%1.xml\"/>"_s.arg(n);
        overrides +=
            u"<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"_s
                .arg(n);
        // The placeholder is filled before the sheet's rows are appended, so text such as "%1" in
        // the rows stays as it is.
        parts.emplace_back("xl/worksheets/sheet" + n.toStdString() + ".xml",
                           (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                            "main\"><sheetViews><sheetView "
                            "workbookViewId=\"0\"%1/></sheetViews><sheetData>"_s.arg(
                                i == 0 ? u" tabSelected=\"1\""_s : QString()) +
                            sheets[i].sheetData + u"</sheetData></worksheet>"_s)
                               .toUtf8());
    }
    // The letter at the end keeps this id apart from the numbered ids of the sheets, however many
    // there are.
    rels += u"<Relationship Id=\"rIdS\" "
            u"Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>"_s;
    // The relationship and the part are added together or not at all, so the workbook does not
    // point to a missing string table.
    if (!sharedStrings.isEmpty()) {
        rels += u"<Relationship Id=\"rIdT\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>"_s;
        parts.emplace_back(
            "xl/sharedStrings.xml",
            (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"_s +
             sharedStrings + u"</sst>"_s)
                .toUtf8());
    }
    // Without cellXfs there is one cell format, index 0. Formats passed in take its place, and the
    // single font, fill and border here have index 0 as well.
    parts.emplace_back(
        "xl/styles.xml",
        (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts "
         "count=\"1\"><font><sz "
         "val=\"11\"/></font></fonts><fills "
         "count=\"1\"><fill><patternFill/></fill></fills><borders "
         "count=\"1\"><border/></borders><cellXfs>"_s +
         (cellXfs.isEmpty() ? u"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"_s
                            : cellXfs) +
         u"</cellXfs></styleSheet>"_s)
            .toUtf8());
    parts.emplace_back("xl/workbook.xml",
                       (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships\"><bookViews><workbookView "
                        "activeTab=\""_s +
                        QString::number(activeTab) + u"\"/></bookViews><sheets>"_s + sheetList +
                        u"</sheets>"_s + workbookExtra + u"</workbook>"_s)
                           .toUtf8());
    // Targets are relative to the xl folder of the workbook: "worksheets/sheet1.xml" leads to the
    // part xl/worksheets/sheet1.xml.
    parts.emplace_back(
        "xl/_rels/workbook.xml.rels",
        (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"_s +
         rels + u"</Relationships>"_s)
            .toUtf8());
    parts.emplace_back("_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                      "relationships\"><Relationship Id=\"rId1\" "
                                      "Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                      "2006/relationships/officeDocument\" "
                                      "Target=\"xl/workbook.xml\"/></Relationships>");
    // Built last because the list of overrides is complete only after the loop, yet put at the
    // front, the customary place for this part in a package.
    parts.emplace(parts.begin(), "[Content_Types].xml",
                  (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "content-types\"><Default Extension=\"rels\" "
                   "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/"
                   "><Default Extension=\"xml\" "
                   "ContentType=\"application/xml\"/>"_s +
                   overrides + u"</Types>"_s)
                      .toUtf8());
    parts.insert(parts.end(), extra.begin(), extra.end());
    return makeZip(parts);
}

// The bytes are read at once, because the engine may delete the copy before the test looks at it.
// A failing print is recorded just like a successful one, with its path and content.
Status RecordingOutput::print(const QString& path) {
    calls.append(u"print "_s + path);
    handedPath = path;
    QFile file(path);
    handedOver = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!failPrint.isEmpty())
        return Error{failPrint};
    return {};
}

// Works like print but has no failure to set, so it reports success even when the file cannot be
// read; handedOver is then empty.
Status RecordingOutput::show(const QString& path) {
    calls.append(u"show "_s + path);
    handedPath = path;
    QFile file(path);
    handedOver = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return {};
}

// The request is recorded before it can fail. The source file is not opened: the result depends on
// convertedBytes alone, and leaving them empty is how a test asks for a failed conversion.
Result<QString> RecordingOutput::convert(const QString& path, const QString& outDir,
                                         const QString& extension) {
    calls.append(u"convert %1 %2 %3"_s.arg(path, outDir, extension));
    if (convertedBytes.isEmpty())
        return Error{u"преобразование не удалось"_s};
    // For the extension docx the result is converted.docx in the given folder, which must already
    // exist, as it is not created here.
    const QString target = QDir(outDir).filePath(u"converted."_s + extension);
    QFile file(target);
    // A write that stores fewer bytes than asked counts as a failure too. On success the file is
    // closed when the function returns, before the caller can open the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(convertedBytes) != convertedBytes.size())
        return Error{u"не записать"_s};
    return target;
}

} // namespace kvitor::test

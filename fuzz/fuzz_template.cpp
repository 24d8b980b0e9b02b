// Opens fuzzed bytes as a template through the built-in engine, fills a few cells and
// prints the filled copy through a fake output. The target is built twice: as a word
// processor on .docx content and as a spreadsheet on .xlsx content. Whatever the bytes
// (a truncated archive, missing parts, broken XML, absurd sizes), every failure comes
// with a message, the template file is never written, and once the application has
// quit no private folder is left behind. A word document is also filled twice, edited in
// place and as a tree: both give the same outcome at every step and the same main text,
// and the one edited in place is well-formed XML whenever the tree's is.
#include "office/documentoutput.h"
#include "ooxml/ooxmlengine.h"
#include "ooxml/package.h"
#include "ooxml/worddocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>
#include <utility>
#include <vector>
#include <zip.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Accepts every copy it is handed, after checking that the copy is there.
class CheckingOutput final : public DocumentOutput {
public:
    Status print(const QString& path) override {
        if (!QFile::exists(path))
            std::abort();
        return {};
    }
    Status show(const QString& path) override { return print(path); }
    Result<QString> convert(const QString&, const QString&, const QString&) override {
        return Error{u"преобразование недоступно"_s};
    }
};

void check(const Status& status) {
    if (!status && status.error().isEmpty())
        std::abort();
}

const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    return dir;
}

#ifndef KVITOR_FUZZ_SPREADSHEET
// The outcomes of the steps and the saved main text, for one way of editing.
struct Filled {
    std::vector<QString> outcomes;
    QByteArray main;
};

Filled fillDirectly(const QByteArray& bytes, ooxml::WordDocument::Editing editing) {
    Filled filled;
    Result<ooxml::Package> package = ooxml::Package::fromBytes(bytes);
    if (!package)
        return filled;
    Result<std::unique_ptr<ooxml::WordDocument>> loaded =
        ooxml::WordDocument::load(std::move(package).value(), editing);
    if (!loaded) {
        filled.outcomes.push_back(loaded.error());
        return filled;
    }
    ooxml::WordDocument& document = *loaded.value();
    auto status = [&](const Status& done) {
        filled.outcomes.push_back(done ? u"ok"_s : done.error());
    };
    auto picture = [&](const QString& mark) {
        const Result<PictureOutcome> placed =
            document.insertPicture(mark, Picture{QByteArray("\x89PNG\r\n\x1a\n", 8), 20, 20});
        filled.outcomes.push_back(!placed                                      ? placed.error()
                                  : placed.value() == PictureOutcome::Inserted ? u"in"_s
                                                                               : u"no"_s);
    };
    status(document.setCellText(1, 1, 1, u"Получатель & <Ко>"_s));
    status(document.setCellText(1, 1, 1, u"\r\nвторая"_s));
    status(document.setCellText(1, 2, 2, QString()));
    picture(u"QrUpper"_s);
    status(document.setCellText(2, 1, 1, u"a\tb\u000bc"_s));
    picture(u"qrlower"_s);
    const QString path = folder().filePath(u"direct.docx"_s);
    status(document.save(path));
    if (Result<ooxml::Package> saved = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? ooxml::Package::fromBytes(file.readAll())
                                                  : Result<ooxml::Package>(Error{u"-"_s});
        }()) {
        if (const QByteArray* main = saved.value().part("word/document.xml"))
            filled.main = *main;
    }
    QFile::remove(path);
    return filled;
}

std::string canonical(const QByteArray& xml) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.constData(), size_t(xml.size()),
                              pugi::parse_default | pugi::parse_declaration |
                                  pugi::parse_ws_pcdata_single))
        return "not XML";
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

bool wellFormed(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// A package holding `main` as its main text, stored as it is, with the content types a
// picture needs.
QByteArray packageWith(const QByteArray& main) {
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats."
        "org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types>";
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, content] :
         {std::pair{"[Content_Types].xml", &types}, std::pair{"word/document.xml", &main}}) {
        zip_source_t* part =
            zip_source_buffer(archive, content->constData(), zip_uint64_t(content->size()), 0);
        const zip_int64_t added = zip_file_add(archive, name, part, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, zip_uint64_t(added), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(qsizetype(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

void compareEditing(const QByteArray& bytes) {
    const Filled inPlace = fillDirectly(bytes, ooxml::WordDocument::Editing::InPlace);
    const Filled tree = fillDirectly(bytes, ooxml::WordDocument::Editing::Tree);
    if (inPlace.outcomes != tree.outcomes || canonical(inPlace.main) != canonical(tree.main))
        std::abort(); // the two ways differ
    if (wellFormed(tree.main) && !wellFormed(inPlace.main))
        std::abort(); // editing in place broke the text
}

void fillDocument(WordProcessor& app, const QString& path) {
    const Status opened = app.openDocument(path);
    check(opened);
    if (opened) {
        check(app.setCellText(1, 1, 1, u"Получатель"_s));
        check(app.setCellText(1, 3, 2, u"1234,56"_s));
        check(app.setCellText(2, 7, 4, u"ИНН"_s));
        check(app.printOut());
        check(app.closeDocument());
    }
    check(app.quit());
}

#else
void fillWorkbook(Spreadsheet& app, const QString& path) {
    const Status opened = app.openWorkbook(path);
    check(opened);
    if (opened) {
        for (const QString& sheet : {u"lic"_s, u"obor"_s}) {
            if (!app.activateWorksheet(sheet))
                continue;
            const Result<QString> old = app.range(u"l2"_s);
            check(old.ok() ? Status{} : Status{Error{old.error()}});
            check(app.setRange(u"l2"_s, old.ok() ? old.value() + u" Имя"_s : u"Имя"_s));
            check(app.setRange(u"c3"_s, u"'0012"_s));
            check(app.setRange(u"xfd1048576"_s, u"1"_s));
        }
        check(app.printOut());
        check(app.closeWorkbook());
    }
    check(app.quit());
}

#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = folder().filePath(u"pd4.pd4"_s);
    const QString work = folder().filePath(u"spool"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    {
        CheckingOutput output;
        OoxmlEngine engine(output, work);
#ifdef KVITOR_FUZZ_SPREADSHEET
        Result<std::unique_ptr<Spreadsheet>> app = engine.createSpreadsheet();
        if (!app)
            std::abort();
        fillWorkbook(*app.value(), path);
#else
        Result<std::unique_ptr<WordProcessor>> app = engine.createWordProcessor();
        if (!app)
            std::abort();
        fillDocument(*app.value(), path);
#endif
    }
#ifndef KVITOR_FUZZ_SPREADSHEET
    // The bytes as a whole package, and as the main text of one, which a mutation of a
    // compressed part would rarely reach.
    compareEditing(bytes);
    if (!bytes.startsWith("PK"))
        compareEditing(packageWith(bytes));
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        std::abort(); // the template was written
    if (!QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        std::abort(); // a private folder was left behind
    return 0;
}

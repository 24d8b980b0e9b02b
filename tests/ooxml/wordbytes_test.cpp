// The main text edited in place against the same edits made to the tree: every step gives
// the same outcome, and the copies hold the same parts, the same XML and the same text in
// every cell. Markup the byte editor does not take falls back to the tree, which gives the
// same copy or the same refusal.
#include "ooxmlfixtures.h"
#include "office/office.h"
#include "ooxml/package.h"
#include "ooxml/worddocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kvitor::ooxml::Package;
using kvitor::ooxml::WordDocument;
using Editing = kvitor::ooxml::WordDocument::Editing;

namespace {

// Only the xml extension is named here, so an entry for PNG files in a saved copy can come only
// from the editor. The part is compared byte for byte afterwards, so both ways of editing must add
// the same entry in the same place.
const QByteArray contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
    "Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// The root tag is left open, and whoever uses it appends the rest, end tag included. It declares
// each prefix richText() uses (w, wp, wps and mc), because QXmlStreamReader treats an undeclared
// prefix as an error and wellFormed() would then return false.
const QByteArray rootStart =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">";

// The package gets just these two parts and no relationships, so any relationship or media part
// found in a copy was made by the editor.
QByteArray docxOf(const QByteArray& main) {
    return kvitor::test::makeZip(
        {{"[Content_Types].xml", contentTypes}, {"word/document.xml", main}});
}

// A main text as writers lay it out: a declaration, a comment and a processing instruction,
// lines ended CR LF, indentation, quotes of both kinds. Table 1 holds cells of every kind
// a write meets; a picture already in the text has drawing id 3 outside the tables and 7
// in cell (2, 4); bookmarks stand in a paragraph, between paragraphs and in cells. The
// tables of the text box and of its fallback do not count.
QByteArray richText() {
    // Addresses in table 1, as (row, column): (1, 1) has two paragraphs and two runs, (1, 2)
    // formatting on the paragraph mark only, (1, 3) is an empty element, (1, 4) has no properties,
    // (1, 5) holds QrUpper. (2, 1) continues the merge begun at (1, 1)'s column, (2, 2) spans two
    // columns, (2, 3) nests a table, (2, 4) holds drawing 7, (2, 5) holds InCell. Row 3 has
    // misplaced properties: two sets, a paragraph inside a set, a run inside a set. Table 2 holds
    // T2 and T2B. The edit cases rely on these positions.
    const QString body = uR"(
  <w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Заголовок</w:t></w:r>
    <w:r><w:drawing><wp:inline><wp:docPr id="3" name="logo"/></wp:inline></w:drawing></w:r></w:p>
  <w:bookmarkStart w:id="5" w:name="Between"/><w:bookmarkEnd w:id="5"/>
  <w:p><w:pPr><w:spacing w:after="0"/></w:pPr><w:r><w:t>после закладки</w:t></w:r></w:p>
  <w:bookmarkStart w:id='6' w:name='Bare'/>
  <w:p><w:r><w:t>no properties</w:t></w:r></w:p>
  <w:tbl>
    <w:tblPr/>
    <w:tr>
      <w:tc>
        <w:tcPr><w:tcW w:w="500" w:type="dxa"/></w:tcPr>
        <w:p><w:pPr><w:jc w:val="left"/><w:rPr><w:sz w:val="30"/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>A1</w:t></w:r><w:r><w:t>more</w:t></w:r></w:p>
        <w:p><w:r><w:t>second</w:t></w:r></w:p>
      </w:tc>
      <w:tc><w:tcPr><w:vMerge w:val="restart"/></w:tcPr><w:p><w:pPr><w:rPr><w:i/></w:rPr></w:pPr></w:p></w:tc>
      <w:tc/>
      <w:tc><w:p/></w:tc>
      <w:tc><w:tcPr/><w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:bookmarkStart w:id="1" w:name="QrUpper"/><w:bookmarkEnd w:id="1"/></w:p><w:p><w:r><w:t>Кассир</w:t></w:r></w:p></w:tc>
    </w:tr>
    <w:tr>
      <w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc>
      <w:tc><w:tcPr><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t xml:space="preserve"> x &amp; y </w:t></w:r></w:p></w:tc>
      <w:tc><w:tcPr/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>after nested</w:t></w:r></w:p></w:tc>
      <w:tc><w:tcPr/><w:p><w:r><w:drawing><wp:inline><wp:docPr id="7" name="old"/></wp:inline></w:drawing></w:r></w:p></w:tc>
      <w:tc><w:tcPr/><w:p><w:pPr/><w:bookmarkStart w:id="2" w:name="InCell"/><w:r><w:t>marked</w:t></w:r></w:p></w:tc>
    </w:tr>
    <w:tr>
      <w:tc><w:tcPr><w:tcW w:w="1"/></w:tcPr><w:p/><w:tcPr><w:shd w:fill="FF0000"/></w:tcPr></w:tc>
      <w:tc><w:tcPr><w:p/></w:tcPr><w:p><w:r><w:t>odd</w:t></w:r></w:p></w:tc>
      <w:tc><w:p><w:pPr><w:r/></w:pPr><w:r><w:t>odd</w:t></w:r></w:p></w:tc>
    </w:tr>
  </w:tbl>
  <w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wps:txbx><w:txbxContent><w:tbl><w:tr><w:tc><w:p><w:r><w:t>box</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:tbl><w:tr><w:tc><w:p><w:r><w:t>fallback</w:t></w:r></w:p></w:tc></w:tr></w:tbl></mc:Fallback></mc:AlternateContent></w:r></w:p>
  <?kvitor note?>
  <w:bookmarkStart w:id="8" w:name="BeforeTable"/>
  <w:tbl><w:tr><w:tc><w:tcPr/><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>T2</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>T2B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
  <w:sectPr/>
)"_s;
    // The declaration comes first with nothing before it, as XML demands. The body is converted
    // with toUtf8() because it holds Cyrillic text and the declaration promises UTF-8.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<!-- written by hand -->\n" +
                      rootStart + "\n<w:body>" + body.toUtf8() + "</w:body>\n</w:document>\n";
    // Done last so that the prolog, the body and the tail all get CR LF. No line end stands inside
    // a w:t element, so the text of the cells is not changed by this.
    return text.replace("\n", "\r\n");
}

// One edit in a script of edits. The same list is run on both editors, so a step holds plain
// values and nothing tied to a loaded document.
struct Step {
    enum class Kind { Write, Read, Picture };
    Kind kind;
    // Table, row and column count from 1. Zero is a legal value here but addresses no cell, which
    // the case "cells that are not there" uses on purpose; a picture step leaves all three at 0,
    // as its bookmark alone gives the place.
    int table = 0;
    int row = 0;
    int column = 0;
    QString text; // what a write writes; the bookmark of a picture
};

Step write(int table, int row, int column, const QString& text) {
    return {Step::Kind::Write, table, row, column, text};
}
Step read(int table, int row, int column) {
    return {Step::Kind::Read, table, row, column, {}};
}
Step picture(const QString& mark) {
    return {Step::Kind::Picture, 0, 0, 0, mark};
}

// The eight bytes of the PNG signature followed by 64 filler bytes, 72 in all. There is no image
// to decode, so these tests hold only while inserting a picture does not need one. The length is
// passed explicitly, and the escape \x89 ends at P because P is not a hex digit.
kvitor::Picture qrPicture() {
    return {QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'q'), 25.0, 25.0};
}

// A document after the steps: what each step gave, the parts of the saved copy and
// whether the text was edited in place to the end.
struct Run {
    // One entry for each step, in order, or a single "refused: " entry when the document did not
    // load.
    std::vector<QString> outcomes;
    // Filled in the same fixed order by each run, so that entries can be compared by index. It
    // stays empty after a refusal.
    kvitor::test::Parts parts;
    bool inPlace = false;
    // Empty when the load was refused and nothing was saved. expectSameAsTree() uses that to
    // decide whether there are copies to read back.
    QString savePath;
};

// Loads the document, runs each step and records its outcome as text, then saves and collects the
// parts. An error from a step does not stop the run, so the later steps show whether a failed edit
// left both editors in the same state.
Run runSteps(const QByteArray& docx, Editing editing, const std::vector<Step>& steps,
             const QTemporaryDir& dir) {
    Run run;
    kvitor::Result<Package> package = Package::fromBytes(docx);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
    // must return a Run.
    EXPECT_TRUE(package.ok());
    kvitor::Result<std::unique_ptr<WordDocument>> loaded =
        WordDocument::load(std::move(package).value(), editing);
    // A refusal is a result to compare and not a test failure: the byte editor has to refuse what
    // the tree refuses, with the same words.
    if (!loaded) {
        run.outcomes.push_back(u"refused: "_s + loaded.error());
        return run;
    }
    // The document stays owned by `loaded`, which lives until the end of the function; this is
    // only a shorter name for it.
    WordDocument& document = *loaded.value();
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::Write: {
            const kvitor::Status written =
                document.setCellText(step.table, step.row, step.column, step.text);
            run.outcomes.push_back(written ? u"written"_s : written.error());
            break;
        }
        case Step::Kind::Read: {
            // The prefix keeps text that was read apart from an error message, so a cell whose
            // text happened to equal a message could not pass for a failure.
            const kvitor::Result<QString> text =
                document.cellText(step.table, step.row, step.column);
            run.outcomes.push_back(text ? u"read: "_s + text.value() : text.error());
            break;
        }
        case Step::Kind::Picture: {
            // Three results are told apart: an error, a picture put in, and a bookmark that was
            // not found. The last is a successful call with its own value, so it must not be
            // merged with the errors.
            const kvitor::Result<kvitor::PictureOutcome> placed =
                document.insertPicture(step.text, qrPicture());
            run.outcomes.push_back(!placed ? placed.error()
                                           : (placed.value() == kvitor::PictureOutcome::Inserted
                                                  ? u"inserted"_s
                                                  : u"no mark"_s));
            break;
        }
        }
    }
    // Asked after the last step, because a fallback to the tree can happen at any step and the
    // expected value speaks of the whole run.
    run.inPlace = document.editedInPlace();
    // Both runs share one directory and both copies are read back later, so the names must differ
    // or the second run would overwrite the first copy.
    run.savePath = dir.filePath(editing == Editing::InPlace ? u"in-place.docx"_s : u"tree.docx"_s);
    const kvitor::Status saved = document.save(run.savePath);
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
    // The names are listed and not taken from the copy, so each run that saves gives five entries
    // in the same order, whichever parts the copy holds. A picture part present in only one copy
    // then shows up as a difference at its index.
    for (const auto& name :
         {"[Content_Types].xml", "word/_rels/document.xml.rels", "word/document.xml",
          "word/media/kvitor-picture1.png", "word/media/kvitor-picture2.png"})
        run.parts.emplace_back(name, kvitor::test::zipPart(run.savePath, name));
    return run;
}

// The XML as pugixml reads it (comments, processing instructions and the whitespace
// between elements left out), written out again.
std::string canonical(const QByteArray& xml) {
    pugi::xml_document document;
    // parse_declaration is added because the default drops the declaration, and a change of
    // encoding or standalone would go unseen. parse_ws_pcdata_single keeps whitespace that is the
    // only content of an element, so a w:t holding one space does not compare equal to an empty
    // w:t.
    const unsigned options =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result =
        document.load_buffer(xml.constData(), size_t(xml.size()), options);
    // The description stands in for the XML, so a copy pugixml cannot parse never equals one that
    // it can.
    if (!result)
        return std::string("not XML: ") + result.description();
    std::ostringstream out;
    // The raw format adds no indentation or line breaks of its own. pugixml writes a plain version
    // 1.0 declaration when the document has none, so a copy without a declaration and a copy with
    // just that one compare equal.
    document.save(out, "", pugi::format_raw);
    return out.str();
}

// Whether a strict XML reader takes the text as it stands.
bool wellFormed(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    // The tokens themselves are not looked at. atEnd() also becomes true at the first error, so
    // the loop ends on broken text too, and hasError() then tells the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// The text of every cell the tables may hold, as the engine reads the saved copy back.
std::map<std::vector<int>, QString> cellsOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    kvitor::Result<Package> package = Package::fromBytes(file.readAll());
    std::map<std::vector<int>, QString> cells;
    // An empty map stands for a package that could not be opened.
    if (!package)
        return cells;
    // Both copies are read with the tree, whichever editor wrote them, so a difference between two
    // maps comes from the files and not from the reader.
    kvitor::Result<std::unique_ptr<WordDocument>> loaded =
        WordDocument::load(std::move(package).value(), Editing::Tree);
    if (!loaded) {
        // The empty key cannot clash with a cell, whose key has three numbers, and it lets the
        // reason for the refusal take part in the comparison.
        cells[{}] = loaded.error();
        return cells;
    }
    WordDocument* document = loaded.value().get();
    // The ranges go one past the largest table of richText() in each direction: 3 tables for 2, 4
    // rows for 3, 6 columns for 5. The 72 addresses thus include cells that do not exist, whose
    // error messages are compared like text.
    for (int table = 1; table <= 3; ++table) {
        for (int row = 1; row <= 4; ++row) {
            for (int column = 1; column <= 6; ++column) {
                const kvitor::Result<QString> text = document->cellText(table, row, column);
                cells[{table, row, column}] = text ? text.value() : text.error();
            }
        }
    }
    return cells;
}

// Runs the steps both ways and compares everything the two give.
void expectSameAsTree(const QByteArray& docx, const std::vector<Step>& steps, bool inPlace) {
    // The directory and the copies in it are removed when this function returns, so all reading
    // back has to happen before that.
    QTemporaryDir dir;
    const Run bytes = runSteps(docx, Editing::InPlace, steps, dir);
    const Run tree = runSteps(docx, Editing::Tree, steps, dir);
    EXPECT_EQ(bytes.outcomes, tree.outcomes);
    // Without this check a byte editor that gave up at once would pass the rest, since it would
    // then be the tree compared with itself.
    EXPECT_EQ(bytes.inPlace, inPlace) << "edited in place to the end";
    EXPECT_FALSE(tree.inPlace);
    // ASSERT, because the loop below indexes both lists by the same number. The sizes differ, five
    // against none, when only one of the runs was refused.
    ASSERT_EQ(bytes.parts.size(), tree.parts.size());
    for (size_t i = 0; i < bytes.parts.size(); ++i) {
        const auto& [name, content] = bytes.parts[i];
        SCOPED_TRACE(name);
        // The main text is compared in canonical form, since the byte editor leaves comments,
        // quotes and whitespace where they stood while the tree writes the text anew. The other
        // parts must match byte for byte.
        if (name == "word/document.xml") {
            EXPECT_EQ(canonical(content), canonical(tree.parts[i].second));
            // canonical() leaves out comments and processing instructions, so a fault inside one
            // of them would not show there. The strict reader does look at them, and the two
            // copies must get the same verdict.
            EXPECT_EQ(wellFormed(content), wellFormed(tree.parts[i].second));
        } else {
            EXPECT_EQ(content, tree.parts[i].second);
        }
    }
    if (!tree.savePath.isEmpty()) {
        EXPECT_EQ(cellsOf(bytes.savePath), cellsOf(tree.savePath));
    }
}

struct EditCase {
    const char* name;
    std::vector<Step> steps;
    bool inPlace; // the text is edited in place to the end
};

// gtest finds this overload through the namespace of the type and prints the name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class InPlaceEditing : public testing::TestWithParam<EditCase> {};

// One check per script of edits. In "a write removes a drawing id", writing to cell (2, 4) takes
// drawing 7 away and leaves only 3, so both editors must number the new picture from what is left
// and not from what was loaded.
TEST_P(InPlaceEditing, givesTheCopyTheTreeGives) {
    const QByteArray main = richText();
    // If the sample itself were not strict XML, the byte editor could fall back because of the
    // sample, and the expected inPlace values would say nothing about the steps.
    ASSERT_TRUE(wellFormed(main));
    expectSameAsTree(docxOf(main), GetParam().steps, GetParam().inPlace);
}

// The cases that expect a fallback are of two kinds. In the first, a step needs content that an
// earlier step made: a read of a cell just written, a new write over a cell that received a
// picture, or a picture for BeforeTable, whose next paragraph lies in the rewritten cell (1, 1) of
// table 2. Writing the same cell twice is not among them and stays in place. In the second kind,
// the target is one of the three cells of row 3 with misplaced properties.
INSTANTIATE_TEST_SUITE_P(
    Edits, InPlaceEditing,
    testing::Values(
        EditCase{"Cyrillic", {write(1, 1, 1, u"Иванов Иван Иванович"_s)}, true},
        EditCase{
            "markup characters", {write(1, 1, 1, u"a & b < c > d \" e ' f &amp; ]]>"_s)}, true},
        EditCase{"line ends", {write(1, 1, 1, u"one\r\ntwo\nthree\rfour\r\n"_s)}, true},
        EditCase{
            "breaks, tabs and dropped characters",
            {write(1, 1, 1, u"a\u000bb\tc\u0001d\uFFFEe\u0007"_s), write(1, 1, 4, u"\u0002"_s)},
            true},
        EditCase{"empty text", {write(1, 1, 1, QString()), write(1, 1, 2, QString())}, true},
        EditCase{"a cell written twice",
                 {write(1, 1, 1, u"first"_s), write(1, 1, 1, u"second\nline"_s)},
                 true},
        EditCase{"written twice, the first time starting with an empty paragraph",
                 {write(1, 1, 1, u"\nx"_s), write(1, 1, 1, u"y"_s), write(1, 1, 2, u"\r\n"_s),
                  write(1, 1, 2, u"z"_s)},
                 true},
        EditCase{"an empty paragraph's mark gives the run its formatting",
                 {write(1, 1, 2, u"7"_s)},
                 true},
        EditCase{"an empty element and a cell without properties",
                 {write(1, 1, 3, u"c"_s), write(1, 1, 4, u"d"_s), write(1, 1, 3, u"c2"_s)},
                 true},
        EditCase{"cells in several tables",
                 {write(2, 1, 2, u"T2 new"_s), write(1, 2, 2, u"span"_s), write(2, 1, 1, u"x"_s)},
                 true},
        EditCase{"a nested table goes with the old content", {write(1, 2, 3, u"flat"_s)}, true},
        EditCase{"cells that are not there",
                 {write(1, 2, 1, u"continued"_s), write(1, 1, 6, u"x"_s), write(4, 1, 1, u"x"_s),
                  write(0, 1, 1, u"x"_s), write(1, 4, 1, u"x"_s), write(1, 1, 0, u"x"_s)},
                 true},
        EditCase{"a cell read after being written",
                 {write(1, 1, 1, u"new\nlines"_s), write(2, 1, 1, u"other"_s), read(1, 1, 1),
                  read(1, 2, 2), write(1, 2, 2, u"after"_s), picture(u"QrUpper"_s)},
                 false},
        EditCase{"a picture in its bookmark's paragraph, twice",
                 {picture(u"QrUpper"_s), picture(u"qrupper"_s)},
                 true},
        EditCase{"a picture after a bookmark between paragraphs",
                 {picture(u"Between"_s), picture(u"Bare"_s), picture(u"BeforeTable"_s)},
                 true},
        EditCase{"no such bookmark", {picture(u"Nowhere"_s)}, true},
        EditCase{"writes, then the pictures",
                 {write(1, 1, 1, u"Петров"_s), write(2, 1, 1, u"Тула"_s), picture(u"QrUpper"_s),
                  picture(u"InCell"_s), write(1, 1, 2, u"later"_s)},
                 true},
        EditCase{"a write removes a drawing id",
                 {write(1, 2, 4, u"gone"_s), picture(u"QrUpper"_s)},
                 true},
        EditCase{
            "a write removes a bookmark", {write(1, 2, 5, u"x"_s), picture(u"InCell"_s)}, true},
        EditCase{"a picture, then its cell written",
                 {picture(u"QrUpper"_s), write(1, 1, 5, u"over"_s), picture(u"QrUpper"_s)},
                 false},
        EditCase{"the paragraph after a bookmark, in a cell written before",
                 {write(2, 1, 1, u"first"_s), picture(u"BeforeTable"_s)},
                 false},
        EditCase{"a cell with two properties", {write(1, 3, 1, u"x"_s)}, false},
        EditCase{"a paragraph among a cell's properties", {write(1, 3, 2, u"x"_s)}, false},
        EditCase{"a run among a paragraph's properties", {write(1, 3, 3, u"x"_s)}, false}));

// Main texts the byte editor does not take: each is read into the tree, which gives the
// copy or the refusal it gives when asked for the tree at once.
struct HostileCase {
    const char* name;
    // The whole word/document.xml, prolog included, and not only the odd piece of markup.
    QByteArray main;
    // Speaks of the byte editor, not of the document: true means that load() does not choose
    // editing in place. The tree may still take the same text and load it.
    bool refusedAtLoad = true; // else the step that meets the markup falls back
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// A table of one row: an empty cell, then `cells`; then a bookmark before a paragraph.
QByteArray withCells(const QByteArray& cells, const QByteArray& before = {},
                     const QByteArray& after = {}) {
    // The first cell is always the empty one, so `cells` begins at column 2. The paragraph after
    // the bookmark gives a picture step at "Mark" a place to go. `before` lands in front of the
    // root tag and `after` behind the end tag, where a prolog or trailing text is tested.
    return before + rootStart + "<w:body><w:tbl><w:tr><w:tc><w:p/></w:tc>" + cells +
           "</w:tr></w:tbl><w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/><w:p><w:pPr/></w:p>"
           "</w:body></w:document>" +
           after;
}

QByteArray withNul() {
    static const char cells[] = "<w:tc><w:p><w:r><w:t>a\0b</w:t></w:r></w:p></w:tc>";
    // The size is passed because a QByteArray made from the pointer alone would end at the NUL
    // inside the text. Subtracting one drops the terminator that the compiler adds to the literal.
    return withCells(QByteArray(cells, sizeof(cells) - 1));
}

class HostileText : public testing::TestWithParam<HostileCase> {};

// Loads the text once only to see which editor was chosen, then runs three steps on fresh copies
// both ways.
TEST_P(HostileText, isReadIntoTheTreeInstead) {
    const QByteArray docx = docxOf(GetParam().main);
    kvitor::Result<Package> package = Package::fromBytes(docx);
    ASSERT_TRUE(package.ok());
    kvitor::Result<std::unique_ptr<WordDocument>> loaded =
        WordDocument::load(std::move(package).value(), Editing::InPlace);
    // When the tree refuses the text as well there is no document to ask; expectSameAsTree() then
    // compares the two refusals.
    if (loaded) {
        EXPECT_EQ(loaded.value()->editedInPlace(), !GetParam().refusedAtLoad);
    }
    // The last argument is false for each case, including those that load in place: one of these
    // three steps has to meet the markup and move to the tree.
    expectSameAsTree(docx, {write(1, 1, 1, u"x"_s), write(1, 1, 2, u"y & z"_s), picture(u"Mark"_s)},
                     false);
}

// In the unclosed element case, left(120) cuts inside the root's start tag: the first namespace
// line of rootStart takes 83 bytes, so the text ends within the value of xmlns:wp. The two cases
// marked false differ from the rest in that the text is loaded in place, and the fallback must
// come during the steps.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostileText,
    testing::Values(
        HostileCase{"a document type declaration",
                    withCells("<w:tc><w:p/></w:tc>", "<!DOCTYPE w:document>")},
        HostileCase{"an entity XML does not define",
                    withCells("<w:tc><w:p><w:r><w:t>a&nbsp;b</w:t></w:r></w:p></w:tc>")},
        HostileCase{"a bare ampersand",
                    withCells("<w:tc><w:p><w:r><w:t>a & b</w:t></w:r></w:p></w:tc>")},
        HostileCase{"an ampersand in an attribute", withCells("<w:tc><w:p w:x=\"a&b\"/></w:tc>")},
        HostileCase{"a less-than sign in an attribute",
                    withCells("<w:tc><w:p w:x=\"a<b\"/></w:tc>")},
        HostileCase{"a reference to a character XML forbids",
                    withCells("<w:tc><w:p><w:r><w:t>&#1;&#xD800;</w:t></w:r></w:p></w:tc>")},
        HostileCase{"]]> in the text",
                    withCells("<w:tc><w:p><w:r><w:t>a]]>b</w:t></w:r></w:p></w:tc>")},
        HostileCase{"a comment that is not UTF-8",
                    withCells("<w:tc><!-- \xF4\xC3\xDE --><w:p/></w:tc>")},
        HostileCase{"a control character in a processing instruction",
                    withCells("<w:tc><?kvitor \x01?><w:p/></w:tc>")},
        HostileCase{"two dashes in a comment", withCells("<w:tc><!-- a -- b --><w:p/></w:tc>")},
        HostileCase{
            "an encoding other than UTF-8",
            withCells("<w:tc><w:p/></w:tc>", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>")},
        HostileCase{
            "a declaration with a broken attribute",
            withCells("<w:tc><w:p/></w:tc>", "<?xml version=\"1.0\" standalone=\x84\"yes\"?>")},
        HostileCase{"a declaration after whitespace",
                    withCells("<w:tc><w:p/></w:tc>", " <?xml version=\"1.0\"?>")},
        HostileCase{"a byte order mark", withCells("<w:tc><w:p/></w:tc>", "\xEF\xBB\xBF")},
        HostileCase{"a NUL byte", withNul()},
        HostileCase{"an end tag that does not match", withCells("<w:tc><w:p></w:r></w:tc>")},
        HostileCase{"an unclosed element", withCells("<w:tc><w:p>").left(120)},
        HostileCase{"a second root", withCells("<w:tc><w:p/></w:tc>", {}, "<w:document/>")},
        HostileCase{"text after the root", withCells("<w:tc><w:p/></w:tc>", {}, "tail")},
        HostileCase{"an attribute without quotes", withCells("<w:tc><w:p w:x=1/></w:tc>")},
        HostileCase{"attributes without a space between",
                    withCells("<w:tc><w:p w:x=\"1\"w:y=\"2\"/></w:tc>")},
        HostileCase{"a drawing id that is not a plain number",
                    withCells("<w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:drawing><wp:docPr id=\" 12\"/>"
                              "</w:drawing></w:r></w:p></w:tc>"),
                    false},
        HostileCase{"a paragraph after the bookmark as an empty element",
                    rootStart + "<w:body><w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc>"
                                "</w:tr></w:tbl><w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/><w:p/>"
                                "</w:body></w:document>",
                    false},
        HostileCase{"no body", rootStart + "<w:tbl/></w:document>"}));

} // namespace

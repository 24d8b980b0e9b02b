/*
 * Checks the built-in renderer on small documents assembled in memory: what it refuses and in
 * which words, where the word and sheet layouts put text, lines and pictures, and what a drawn
 * page shows. Most layout tests turn fixture bytes into a package and call the layout directly,
 * while the tests of errors and drawing go through a file and RenderedDocument::load. Expected
 * positions are worked out in points from the units in the XML and from the renderer's own text
 * measure, so they hold whatever font the machine puts in place of Arial.
 */
#include "ooxml/package.h"
#include "ooxmlfixtures.h"
#include "render/fonts.h"
#include "render/rendereddocument.h"
#include "render/sheetlayout.h"
#include "render/wordlayout.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using kvitor::render::Page;
using kvitor::render::RenderedDocument;

namespace {

// The file is closed when the function returns, so its bytes are on disk before a test loads it.
// An existing file of that name is replaced.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A workbook of one worksheet given whole, with a style sheet of fonts, borders and cell
// formats of the test's own.
QByteArray makeSheet(const QString& worksheet, const QString& styles = {},
                     const kvitor::test::Parts& extra = {}) {
    // `worksheet` is the content of the worksheet element without its root, and `styles` likewise
    // for the style sheet. The hidden sheet comes first in the workbook on purpose: a layout that
    // took the first sheet, or ignored the hidden state, would draw the text "hidden". The default
    // styles have a single cell format, index 0, in Arial 10.
    const char* ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    kvitor::test::Parts parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
         "PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         QByteArray("<workbook xmlns=\"") + ns +
             "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"hidden\" sheetId=\"2\" r:id=\"rId2\" state=\"hidden\"/>"
             "<sheet name=\"one\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml",
         (u"<styleSheet xmlns=\"%1\">"_s.arg(QString::fromLatin1(ns)) +
          (styles.isEmpty()
               ? u"<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts><fills><fill/>"
                 u"</fills><borders><border/></borders><cellXfs><xf fontId=\"0\" fillId=\"0\" "
                 u"borderId=\"0\"/></cellXfs>"_s
               : styles) +
          u"</styleSheet>"_s)
             .toUtf8()},
        {"xl/worksheets/sheet1.xml",
         (u"<worksheet xmlns=\"%1\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
          u"2006/relationships\">"_s.arg(QString::fromLatin1(ns)) +
          worksheet + u"</worksheet>"_s)
             .toUtf8()},
        {"xl/worksheets/sheet2.xml",
         QByteArray("<worksheet xmlns=\"") + ns +
             "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
             "<is><t>hidden</t></is></c></row></sheetData></worksheet>"},
    };
    // Added after the fixed parts, for instance the relationships of sheet1.xml and a drawing;
    // their paths must differ from those above.
    parts.insert(parts.end(), extra.begin(), extra.end());
    return kvitor::test::makeZip(parts);
}

// For fixtures that are valid packages: value() is taken without a check, so damaged bytes belong
// in a test that goes through load.
kvitor::ooxml::Package package(const QByteArray& bytes) {
    return kvitor::ooxml::Package::fromBytes(bytes).value();
}

// The size is in half-points: 20 is 10 points, the same as the TextFont the tests measure with. %1
// is the place of the text.
const char* plainRun = "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>"
                       "<w:sz w:val=\"20\"/></w:rPr><w:t>%1</w:t></w:r>";

// An empty text gives a paragraph without a run, as in the continued cell of a vertical merge. All
// three values are put in by one arg call, so a percent sign in one of them is not taken for a
// placeholder.
QString cell(const QString& properties, const QString& text, const QString& jc = u"left"_s) {
    return u"<w:tc><w:tcPr>%1</w:tcPr><w:p><w:pPr><w:jc w:val=\"%2\"/></w:pPr>%3</w:p></w:tc>"_s
        .arg(properties, jc, text.isEmpty() ? QString() : QString::fromLatin1(plainRun).arg(text));
}

// Finds the first item whose whole text matches, or null. The pointer refers into the page and is
// valid as long as the page is. Layouts may split text into several items, so the tests look for
// single words.
const kvitor::render::TextItem* textOf(const Page& page, const QString& text) {
    for (const auto& item : page.texts) {
        if (item.text == text)
            return &item;
    }
    return nullptr;
}

// The y of every horizontal line that crosses x.
std::vector<double> horizontalsAt(const Page& page, double x) {
    // Lines that merely end at x are not counted, so a probe should lie well inside a column. The
    // result runs from top to bottom.
    std::vector<double> out;
    for (const auto& line : page.lines) {
        if (line.line.y1() == line.line.y2() && std::min(line.line.x1(), line.line.x2()) < x &&
            std::max(line.line.x1(), line.line.x2()) > x)
            out.push_back(line.line.y1());
    }
    // std::unique drops only neighbours, so equal edges have to be brought together first.
    std::sort(out.begin(), out.end());
    // Neighbouring cells draw their common edge each.
    out.erase(std::unique(out.begin(), out.end(),
                          [](double a, double b) { return std::abs(a - b) < 0.01; }),
              out.end());
    return out;
}

// A copy with content the renderer cannot draw must be refused, not drawn with gaps. Each case
// holds one such thing, and the error has to name it, name the file and advise which program to
// install.
TEST(RenderedDocument, refusesByNameWhatItCannotDraw) {
    // An anchored drawing, as opposed to one placed inline in the text.
    const QString picture =
        u"<w:drawing><wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
        u"wordprocessingDrawing\"/></w:drawing>"_s;
    // The case at Z200000 has a single filled cell, but the area up to it is 26 × 200000 = 5.2
    // million cells, so the limit is on the area and not on the filled cells. The number 45000 is
    // refused for its style: format 14 shows it as a date.
    const struct {
        QByteArray file;
        QString missing;
    } cases[] = {
        {kvitor::test::makeDocx(u"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
                                u"<w:drawing/></mc:Choice></mc:AlternateContent></w:r></w:p>"_s),
         u"фигуру или текстовое поле"_s},
        {kvitor::test::makeDocx(u"<w:p><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r>"
                                u"</w:fldSimple></w:p>"_s),
         u"поле"_s},
        {kvitor::test::makeDocx(u"<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>"_s),
         u"поле"_s},
        {kvitor::test::makeDocx(u"<w:p/><w:sectPr><w:headerReference w:type=\"default\" "
                                u"r:id=\"rId9\"/></w:sectPr>"_s),
         u"колонтитулы"_s},
        {kvitor::test::makeDocx(u"<w:p><w:r>"_s + picture + u"</w:r></w:p>"_s),
         u"плавающий рисунок"_s},
        {kvitor::test::makeDocx(u"<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>"_s),
         u"табуляцию"_s},
        {kvitor::test::makeDocx(u"<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr>"
                                u"<w:tc><w:tbl/><w:p/></w:tc></w:tr></w:tbl>"_s),
         u"таблицу внутри таблицы"_s},
        {kvitor::test::makeDocx(u"<w:p><w:pPr><w:numPr/></w:pPr></w:p>"_s), u"список"_s},
        {kvitor::test::makeDocx(u"<w:p><w:r><w:ruby/></w:r></w:p>"_s), u"элемент «w:ruby»"_s},
        {makeSheet(u"<sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f></c></row></sheetData>"_s),
         u"формулы"_s},
        {kvitor::test::makeDocx(u"<w:p><w:r><w:rPr><w:strike/></w:rPr><w:t>x</w:t></w:r></w:p>"_s),
         u"зачёркнутый текст"_s},
        {makeSheet(u"<sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"><v>45000</v></c></row>"
                   u"</sheetData>"_s,
                   u"<fonts><font/></fonts><fills><fill/></fills><borders><border/></borders>"
                   u"<cellXfs><xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                   u"</cellXfs>"_s),
         u"числа в особом формате"_s},
        {makeSheet(u"<sheetData><row r=\"200000\"><c r=\"Z200000\" t=\"inlineStr\"><is><t>x</t>"
                   u"</is></c></row></sheetData>"_s),
         u"область печати больше миллиона ячеек"_s},
        {makeSheet(u"<sheetData/><conditionalFormatting sqref=\"A1\"/>"_s),
         u"условное форматирование"_s},
        {makeSheet(u"<sheetData/><headerFooter><oddHeader>&amp;P</oddHeader></headerFooter>"_s),
         u"колонтитулы"_s},
        {makeSheet(u"<sheetData/><drawing r:id=\"rIdD\"/>"_s, {},
                   {{"xl/worksheets/_rels/sheet1.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rIdD\" Type=\"http://"
                     "schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
                     "Target=\"../drawings/drawing1.xml\"/></Relationships>"},
                    {"xl/drawings/drawing1.xml",
                     "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                     "spreadsheetDrawing\"><xdr:twoCellAnchor><xdr:sp/></xdr:twoCellAnchor>"
                     "</xdr:wsDr>"}}),
         u"фигуру, надпись или диаграмму"_s},
    };
    QTemporaryDir folder;
    for (const auto& [file, missing] : cases) {
        // The same name in each round, so the file of the round before is overwritten.
        const QString path = writeFile(folder, u"copy.pd4"_s, file);
        const kvitor::Result<RenderedDocument> document = RenderedDocument::load(path);
        ASSERT_FALSE(document.ok()) << missing.toStdString();
        EXPECT_TRUE(document.error().contains(missing)) << document.error().toStdString();
        EXPECT_TRUE(document.error().contains(u"«copy.pd4»"_s)) << document.error().toStdString();
        EXPECT_TRUE(document.error().contains(u"установите LibreOffice или Microsoft Office"_s))
            << document.error().toStdString();
    }
}

// Covers files that do not exist, a folder in place of a file, bytes that are no package, a
// package without a main document, and a main part that is not well-formed. Each error is a full
// sentence with the same beginning, its own reason and a full stop.
TEST(RenderedDocument, failsWithASentenceOnFilesItCannotRead) {
    QTemporaryDir folder;
    // The first two paths are never created: one case checks that the file is named, the other
    // that the cause is given in Russian. The third is the temporary folder itself.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {folder.filePath(u"absent.pd4"_s), u"«absent.pd4»"_s},
        // The system's cause in Russian words, not Qt's English text.
        {folder.filePath(u"gone.pd4"_s), u": файл или папка не найдены."_s},
        {folder.path(), u": на месте файла находится папка."_s},
        {writeFile(folder, u"text.pd4"_s, "just text"), u"это не документ DOCX или XLSX"_s},
        {writeFile(folder, u"old.pd4"_s,
                   QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, 0)),
         u"старого формата"_s},
        {writeFile(folder, u"other.pd4"_s,
                   kvitor::test::makeZip({{"[Content_Types].xml", "<Types/>"}})),
         u"ни текстового документа, ни книги таблиц"_s},
        {writeFile(folder, u"broken.pd4"_s,
                   kvitor::test::makeDocx(u"<w:p>"_s)), // the main text is not XML
         u"не является правильным XML"_s},
    };
    for (const auto& [path, reason] : cases) {
        const kvitor::Result<RenderedDocument> document = RenderedDocument::load(path);
        ASSERT_FALSE(document.ok()) << path.toStdString();
        EXPECT_TRUE(document.error().startsWith(u"Не удалось прочитать документ «"_s))
            << document.error().toStdString();
        EXPECT_TRUE(document.error().contains(reason)) << document.error().toStdString();
        EXPECT_TRUE(document.error().endsWith(u'.')) << document.error().toStdString();
    }
}

// The section gives just a width and a height, without an orientation attribute, so landscape has
// to be recognised from the width being the larger. Sizes are in twips, twenty to a point: 1701 is
// 85.05 points, 1134 is 56.7 and 567 is 28.35.
TEST(WordLayout, pageOfTheSectionInEitherOrientation) {
    for (const bool landscape : {false, true}) {
        const QString size =
            landscape ? u"w:w=\"16838\" w:h=\"11906\""_s : u"w:w=\"11906\" w:h=\"16838\""_s;
        const kvitor::Result<kvitor::render::Pages> pages = kvitor::render::layOutWordDocument(
            package(kvitor::test::makeDocx(
                u"<w:p/><w:sectPr><w:pgSz %1/><w:pgMar w:top=\"567\" w:right=\"1134\" "
                u"w:bottom=\"567\" w:left=\"1701\"/></w:sectPr>"_s.arg(size))),
            u"copy.pd4"_s);
        ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
        ASSERT_EQ(pages->pages.size(), 1u);
        const QPageLayout layout = pages->pages[0].layout;
        EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
        EXPECT_EQ(layout.orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QMarginsF margins = layout.margins(QPageLayout::Point);
        EXPECT_NEAR(margins.left(), 85.05, 0.01);
        EXPECT_NEAR(margins.right(), 56.7, 0.01);
        EXPECT_NEAR(margins.top(), 28.35, 0.01);
        // A whole point of tolerance, since 11906 twips are 595.3 points while the expected sizes
        // are whole numbers.
        EXPECT_NEAR(layout.fullRect(QPageLayout::Point).width(), landscape ? 842 : 595, 1);
    }
}

// A grid of 1440 and 2880 twips (72 and 144 pt) with 100-twip (5 pt) cell margins: an
// exact row, a spanning row of at-least height with larger text, and a cell merged over
// two rows with its text at the bottom.
TEST(WordLayout, tableCellsSpansMergesAndRowHeights) {
    // Border sizes are in eighths of a point, so 8 is a line of 1 point.
    const QString box =
        u"<w:tcBorders><w:top w:val=\"single\" w:sz=\"8\"/><w:left w:val=\"single\" "
        u"w:sz=\"8\"/><w:bottom w:val=\"single\" w:sz=\"8\"/><w:right "
        u"w:val=\"single\" w:sz=\"8\"/></w:tcBorders>"_s;
    // For the upper cell of the merge: its lower edge is switched off, as the cell goes on in the
    // next row. The next string does the same for the upper edge of the lower cell.
    const QString openBottom = u"<w:tcBorders><w:top w:val=\"single\" w:sz=\"8\"/><w:bottom "
                               u"w:val=\"nil\"/></w:tcBorders>"_s;
    const QString closedBottom = u"<w:tcBorders><w:top w:val=\"nil\"/><w:bottom w:val=\"single\" "
                                 u"w:sz=\"8\"/></w:tcBorders>"_s;
    // 48 half-points are 24 points, taller than the 10 points its row asks for, so the row has to
    // grow.
    const QString big = u"<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz "
                        u"w:val=\"48\"/></w:rPr><w:t>C</w:t></w:r>"_s;
    // Four rows: 400 twips exact, 200 at least, and twice 300 exact. The first column of the last
    // two is one merged cell.
    const QString body =
        u"<w:tbl><w:tblPr><w:tblCellMar><w:left w:w=\"100\" w:type=\"dxa\"/><w:right w:w=\"100\" "
        u"w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol "
        u"w:w=\"2880\"/></w:tblGrid>"
        u"<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/></w:trPr>"_s +
        cell(box, u"R"_s, u"right"_s) + cell(box, u"L"_s) +
        u"</w:tr><w:tr><w:trPr><w:trHeight w:val=\"200\" w:hRule=\"atLeast\"/></w:trPr>"
        u"<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/>"_s +
        box + u"</w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"_s + big +
        u"</w:p></w:tc></w:tr>"
        u"<w:tr><w:trPr><w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>"_s +
        cell(u"<w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"bottom\"/>"_s + openBottom, u"M"_s) +
        cell(box, u"x"_s) +
        u"</w:tr><w:tr><w:trPr><w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>"_s +
        cell(u"<w:vMerge/>"_s + closedBottom, QString()) + cell(box, u"y"_s) +
        u"</w:tr></w:tbl><w:sectPr><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
        u"w:left=\"1440\"/></w:sectPr>"_s;
    const kvitor::Result<kvitor::render::Pages> pages =
        kvitor::render::layOutWordDocument(package(kvitor::test::makeDocx(body)), u"copy.pd4"_s);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    const Page& page = pages->pages.at(0);
    kvitor::render::TextMeasure measure;
    const kvitor::render::TextFont font{u"Arial"_s, 10.0};

    // The first cell's text lines up with the page's margin, the table 5 pt to its left.
    const double left = 72 - 5;
    const auto* r = textOf(page, u"R"_s);
    const auto* l = textOf(page, u"L"_s);
    const auto* c = textOf(page, u"C"_s);
    const auto* m = textOf(page, u"M"_s);
    ASSERT_TRUE(r && l && c && m);
    // Right-aligned text ends at the cell's right edge less its margin: 67 + 72 - 5 = 134. The
    // next cell starts at 139, and its text at 144.
    EXPECT_NEAR(r->baseline.x() + measure.width(font, u"R"_s), left + 72 - 5, 0.01);
    EXPECT_NEAR(l->baseline.x(), left + 72 + 5, 0.01);
    const kvitor::render::TextFont bigFont{u"Arial"_s, 24.0};
    // The spanning cell is 72 + 144 = 216 points wide, so its middle is 108 from the table's left
    // edge.
    EXPECT_NEAR(c->baseline.x() + measure.width(bigFont, u"C"_s) / 2, left + 108, 0.01);

    // Rows: 20 pt exact, then as tall as the large line with its line gap, then 15 and 15 pt.
    const std::vector<double> rows = horizontalsAt(page, left + 100);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NEAR(rows[0], 72, 0.01);
    // 400 twips are 20 points. The row's height is exact, so the text in it does not matter.
    EXPECT_NEAR(rows[1] - rows[0], 20, 0.01);
    // The row asks for 200 twips, 10 points, which the 24-point line exceeds, so the line's height
    // decides.
    EXPECT_NEAR(rows[2] - rows[1],
                measure.ascent(bigFont) + measure.descent(bigFont) + measure.leading(bigFont),
                0.01);
    EXPECT_NEAR(rows[3] - rows[2], 15, 0.01);
    EXPECT_NEAR(rows[4] - rows[3], 15, 0.01);
    // The merged cell: no line between its rows, its text at the bottom of the second.
    const std::vector<double> merged = horizontalsAt(page, left + 36);
    // Probed at 103, in the middle of the first column. The line between the third and the fourth
    // row is absent here, though the second column has it.
    EXPECT_EQ(merged, (std::vector<double>{rows[0], rows[1], rows[2], rows[4]}));
    // Bottom alignment refers to the whole merged cell: the line's descent rests on the lower edge
    // of the fourth row, not of the third, where the text is declared.
    EXPECT_NEAR(m->baseline.y(), rows[4] - measure.descent(font), 0.01);
    // Text in an exact row is cut at the row's edges; a row that grows cuts nothing.
    EXPECT_EQ(r->clip, QRectF(left, rows[0], 72, 20));
    // An empty rectangle stands for no clipping.
    EXPECT_TRUE(c->clip.isEmpty());
}

// Rows go to the next page whole, and a merged cell whose text is taller than its rows
// makes the last of them grow.
TEST(WordLayout, rowsMoveToTheNextPageWholeAndMergedCellsGrowTheirLastRow) {
    // Twenty rows of 1440 twips, 72 points each, named r0 to r19 so that the first row of a page
    // can be looked up by its number.
    QString rows;
    for (int r = 0; r < 20; ++r) {
        rows += u"<w:tr><w:trPr><w:trHeight w:val=\"1440\" w:hRule=\"exact\"/></w:trPr>"_s +
                cell(QString(), u"r%1"_s.arg(r)) + u"</w:tr>"_s;
    }
    QString lines;
    // Six paragraphs in the merged cell, far more than the two rows of at least 10 points would
    // hold.
    for (int k = 0; k < 6; ++k)
        lines += u"<w:p>"_s + QString::fromLatin1(plainRun).arg(u"m%1"_s.arg(k)) + u"</w:p>"_s;
    const QString atLeast = u"<w:trPr><w:trHeight w:val=\"200\" w:hRule=\"atLeast\"/></w:trPr>"_s;
    const QString body =
        u"<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"_s +
        u"<w:tr>"_s + atLeast + u"<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>"_s + lines +
        u"</w:tc>"_s + cell(QString(), u"a"_s) + u"</w:tr><w:tr>"_s + atLeast +
        cell(u"<w:vMerge/>"_s, QString()) + cell(QString(), u"b"_s) +
        u"</w:tr></w:tbl><w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"_s + rows +
        u"</w:tbl><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
        u"w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>"_s;
    const kvitor::Result<kvitor::render::Pages> pages =
        kvitor::render::layOutWordDocument(package(kvitor::test::makeDocx(body)), u"copy.pd4"_s);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();

    kvitor::render::TextMeasure measure;
    const kvitor::render::TextFont font{u"Arial"_s, 10.0};
    // The height of one line with its line gap; the gap lies above the ascent, as the baselines
    // below show.
    const double line = measure.ascent(font) + measure.descent(font) + measure.leading(font);
    const auto* first = textOf(pages->pages[0], u"m0"_s);
    const auto* b = textOf(pages->pages[0], u"b"_s);
    ASSERT_TRUE(first && b);
    // Six lines over two rows: the second row ends where the sixth line does.
    const double mergedBottom = 72 + 6 * line;
    // The first row stays one line high, for its own text "a", so "b" starts one line below the
    // top margin. Had the extra height gone to the first row, "b" would lie lower.
    EXPECT_NEAR(b->baseline.y(), 72 + line + measure.ascent(font) + measure.leading(font), 0.01);
    // The page's body is 697.9 pt high: the 72-point rows below the merged cell fill it,
    // the next one starts the next page at its top margin.
    const int onFirst = static_cast<int>((841.89 - 72 - mergedBottom) / 72);
    // The rows left over are divided by nine and rounded up, since a full page of 697.9 points
    // takes 9 rows (648) and not 10 (720). With a line of 11.5 points the merged cell takes 69, so
    // 8 rows fit on the first page, 12 remain, and (12 + 8) / 9 = 2 more pages follow.
    ASSERT_EQ(pages->pages.size(), 1u + static_cast<size_t>((20 - onFirst + 8) / 9));
    // Rows count from 0, so the row numbered `onFirst` is the first that does not fit.
    const auto* next = textOf(pages->pages[1], u"r%1"_s.arg(onFirst));
    ASSERT_TRUE(next);
    EXPECT_NEAR(next->baseline.y(), 72 + measure.ascent(font) + measure.leading(font), 0.01);
    // A row that moves on leaves no part of itself behind on the page before.
    EXPECT_FALSE(textOf(pages->pages[0], u"r%1"_s.arg(onFirst)));
    // No text of either table may lie below the bottom margin on any page.
    for (const Page& page : pages->pages) {
        for (const auto& text : page.texts)
            EXPECT_LE(text.baseline.y(), 841.89 - 72) << text.text.toStdString();
    }
}

// Justified text fills every line that wrapped from margin to margin; its last line stays
// at the left.
TEST(WordLayout, justifiedLinesReachBothMargins) {
    // A page 4 inches wide with 1-inch margins: 144 points of text.
    const QString body =
        u"<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr>"_s +
        QString::fromLatin1(plainRun).arg(
            u"один два три четыре пять шесть семь восемь девять десять"_s) +
        u"</w:p><w:sectPr><w:pgSz w:w=\"5760\" w:h=\"8000\"/><w:pgMar w:top=\"1440\" "
        u"w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>"_s;
    const kvitor::Result<kvitor::render::Pages> pages =
        kvitor::render::layOutWordDocument(package(kvitor::test::makeDocx(body)), u"copy.pd4"_s);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    kvitor::render::TextMeasure measure;
    const kvitor::render::TextFont font{u"Arial"_s, 10.0};
    // Groups the items into lines by their baseline; the map's order then runs from the top line
    // to the last. Items of one line must have exactly the same y.
    std::map<double, std::vector<const kvitor::render::TextItem*>> lines;
    for (const auto& item : pages->pages[0].texts)
        lines[item.baseline.y()].push_back(&item);
    // At least two lines that wrapped and a last one, so both branches below are exercised.
    ASSERT_GE(lines.size(), 3u);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const auto& words = it->second;
        EXPECT_NEAR(words.front()->baseline.x(), 72, 0.01);
        const auto* last = words.back();
        // The text is trimmed because a space at the end of the item must not count as reaching
        // the margin.
        const double end = last->baseline.x() + measure.width(font, last->text.trimmed());
        // Wrapped lines end at 216 points. The last one has to end clearly before that, by more
        // than a point, or it was stretched too.
        if (std::next(it) != lines.end())
            EXPECT_NEAR(end, 72 + 144, 0.01) << last->text.toStdString();
        else
            EXPECT_LT(end, 72 + 144 - 1);
    }
}

// Columns of 10 and 20 digits, a merged range with centred text, a picture anchored on a
// cell and a sheet that is fitted to the page's width.
TEST(SheetLayout, columnsMergesPicturesAndFitToPage) {
    // Format 0 is plain; format 1 is centred and has borders with a right side thicker than the
    // others. Both use the 10-point Arial whose digits the column widths are counted in.
    const QString styles =
        u"<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts><fills><fill/></fills>"
        u"<borders><border/><border><left style=\"thin\"/><right style=\"medium\"/><top "
        u"style=\"thin\"/><bottom style=\"thin\"/></border></borders><cellXfs><xf fontId=\"0\" "
        u"fillId=\"0\" borderId=\"0\"/><xf fontId=\"0\" fillId=\"0\" borderId=\"1\"><alignment "
        u"horizontal=\"center\"/></xf></cellXfs>"_s;
    // The third column's width is the one thing that varies: it decides whether the sheet fits the
    // page. Fitting is limited to one page in width, and a height of 0 leaves the number of pages
    // downwards open.
    const auto sheet = [&](const QString& thirdWidth) {
        return u"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><cols><col min=\"1\" max=\"1\" "
               u"width=\"10\"/><col min=\"2\" max=\"2\" width=\"20\"/><col min=\"3\" max=\"3\" "
               u"width=\"%1\"/></cols><sheetData><row r=\"1\" ht=\"30\" customHeight=\"1\"><c "
               u"r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Центр</t></is></c><c r=\"B1\" s=\"1\"/>"
               u"</row><row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>z</t></is></c></row>"
               u"</sheetData><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells><pageMargins "
               u"left=\"0.5\" right=\"0.5\" top=\"1\" bottom=\"1\"/><pageSetup paperSize=\"9\" "
               u"fitToWidth=\"1\" fitToHeight=\"0\"/><drawing r:id=\"rIdD\"/>"_s.arg(thirdWidth);
    };
    // The picture is 4 by 4 pixels, unlike the size its anchor gives, so a layout that used the
    // pixels would be caught.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::black);
    QByteArray pngBytes;
    {
        // A block of its own, so that the buffer is closed before the bytes are put into the
        // package.
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    // The chain a picture is found through: the sheet's relationships lead to the drawing, and the
    // drawing's to the PNG. The names rIdD and rIdI must match those used in the sheet and in the
    // drawing.
    const kvitor::test::Parts drawing = {
        {"xl/worksheets/_rels/sheet1.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rIdD\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
        {"xl/drawings/drawing1.xml",
         "<xdr:wsDr "
         "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>127000</xdr:colOff>"
         "<xdr:row>1</xdr:row><xdr:rowOff>254000</xdr:rowOff></xdr:from><xdr:ext cx=\"254000\" "
         "cy=\"508000\"/><xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdI\"/></xdr:blipFill></xdr:pic>"
         "<xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>"},
        {"xl/drawings/_rels/drawing1.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rIdI\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/image\" Target=\"../media/image1.png\"/></Relationships>"},
        {"xl/media/image1.png", pngBytes},
    };
    kvitor::render::TextMeasure measure;
    const kvitor::render::TextFont font{u"Arial"_s, 10.0};
    // Column widths are counted in the widest digit of the font, so a width of 10 is ten times
    // this.
    const double digit = measure.maxDigitWidth(font);
    const double room = 210 / 25.4 * 72 - 72; // A4 less half an inch on each side

    // One sheet that fits and one that has to shrink. If a digit were 5.5 points, the first would
    // be 40 × 5.5 = 220 wide and stay at full size; the second, 230 × 5.5 = 1265, would be scaled
    // to 523.3 / 1265 = 0.41.
    for (const double third : {10.0, 200.0}) {
        SCOPED_TRACE(third);
        const kvitor::Result<kvitor::render::Pages> pages = kvitor::render::layOutWorkbook(
            package(makeSheet(sheet(QString::number(third)), styles, drawing)), u"copy.pd4"_s);
        ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
        ASSERT_EQ(pages->pages.size(), 1u) << "the hidden sheet is left out";
        const Page& page = pages->pages[0];
        const double width = (10 + 20 + third) * digit;
        // Fitting only shrinks: a sheet narrower than the page is not enlarged.
        const double scale = std::min(1.0, room / width);
        EXPECT_NEAR(page.transform.m11(), scale, 1e-6);
        // Page items are kept in the sheet's own points, and the transform brings them to the
        // paper. The margins of 36 and 72 points are not scaled with the sheet.
        EXPECT_NEAR(page.transform.map(QPointF(width, 0)).x(), 36 + width * scale, 0.01);
        EXPECT_NEAR(page.transform.map(QPointF(0, 0)).y(), 72, 0.01);

        // The merged text is centred over both columns; the borders run round the range.
        const auto* text = textOf(page, u"Центр"_s);
        ASSERT_TRUE(text);
        // The range is 10 + 20 = 30 digits wide, so its middle is at 15.
        EXPECT_NEAR(text->baseline.x() + measure.width(font, text->text) / 2, 15 * digit, 0.01);
        std::vector<double> verticals;
        for (const auto& line : page.lines) {
            // Takes just the lines that start above y = 30, the lower edge of the first row, where
            // the merged range lies.
            if (line.line.x1() == line.line.x2() && line.line.y1() < 30)
                verticals.push_back(line.line.x1());
        }
        std::sort(verticals.begin(), verticals.end());
        // Two lines, at the outer edges: none at 10 digits, where the two merged columns meet.
        EXPECT_EQ(verticals, (std::vector<double>{0, 30 * digit}));
        // The picture: 0.5 and 1 cm, 0.25 and 0.5 cm into cell B2.
        ASSERT_EQ(page.images.size(), 1u);
        // Offsets and sizes in a drawing are in EMU, 12700 to a point: 127000 is 10 points, 254000
        // is 20 and 508000 is 40. Cell B2 starts after column A, 10 digits, and below the first
        // row of 30 points.
        const QRectF picture = page.images[0].rect;
        EXPECT_NEAR(picture.left(), 10 * digit + 10, 0.01);
        EXPECT_NEAR(picture.top(), 30 + 20, 0.01);
        EXPECT_NEAR(picture.width(), 20, 0.01);
        EXPECT_NEAR(picture.height(), 40, 0.01);
    }
}

// A sheet taller than its page at full size goes on over more pages, whole rows each, every
// page starting at the top margin.
// A workbook shows and prints the sheet it opens on: a preview's copy keeps both sides
// visible, and only the side the button filled is drawn; without such a sheet among the
// visible ones, all of them are.
TEST(SheetLayout, theSheetTheWorkbookOpensOnAlone) {
    // One row with the text in A1, enough to tell which sheet a page came from.
    const auto cell = [](const QString& text) {
        return u"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>%1</t></is></c></row>"_s.arg(text);
    };
    // `sheets` are in workbook order, and `drawn` holds the text expected on each page in turn.
    struct Case {
        const char* name;
        std::vector<kvitor::test::SheetFixture> sheets;
        QStringList drawn;
    };
    // In the second case no sheet is marked as active, and the first one is drawn alone. In the
    // third the marked sheet is hidden, so it does not count: both visible sheets are drawn, and
    // the hidden one still is not.
    const std::vector<Case> cases = {
        {"back side active",
         {{u"lic"_s, cell(u"Лицевая"_s)}, {u"obor"_s, cell(u"Оборотная"_s), {}, true}},
         {u"Оборотная"_s}},
        {"front side active",
         {{u"lic"_s, cell(u"Лицевая"_s)}, {u"obor"_s, cell(u"Оборотная"_s)}},
         {u"Лицевая"_s}},
        {"the active sheet hidden",
         {{u"lic"_s, cell(u"Лицевая"_s)},
          {u"obor"_s, cell(u"Оборотная"_s)},
          {u"notes"_s, cell(u"Скрытая"_s), u"hidden"_s, true}},
         {u"Лицевая"_s, u"Оборотная"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kvitor::Result<kvitor::render::Pages> pages = kvitor::render::layOutWorkbook(
            package(kvitor::test::makeXlsx(c.sheets)), u"copy.pd4"_s);
        ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
        // The number of pages is what shows that the other sheets were left out; the texts below
        // then show that the right ones were kept.
        ASSERT_EQ(pages->pages.size(), size_t(c.drawn.size()));
        for (qsizetype i = 0; i < c.drawn.size(); ++i)
            EXPECT_TRUE(textOf(pages->pages[size_t(i)], c.drawn[i]));
    }
}

TEST(SheetLayout, aTallSheetGoesOnOverMorePages) {
    QString rows;
    // Rows of a fixed 20 points, so the page breaks follow from the paper alone and not from a
    // font.
    for (int r = 1; r <= 80; ++r) {
        rows += u"<row r=\"%1\" ht=\"20\" customHeight=\"1\"><c r=\"A%1\" t=\"inlineStr\"><is>"
                u"<t>r%1</t></is></c></row>"_s.arg(r);
    }
    const kvitor::Result<kvitor::render::Pages> pages = kvitor::render::layOutWorkbook(
        package(makeSheet(u"<sheetData>"_s + rows +
                          u"</sheetData><pageMargins left=\"1\" right=\"1\" top=\"1\" "
                          u"bottom=\"1\"/><pageSetup paperSize=\"9\"/>"_s)),
        u"copy.pd4"_s);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    // 697.9 points of page: 34 rows of 20 points each, then 34, then 12.
    ASSERT_EQ(pages->pages.size(), 3u);
    // Page index, first row and last row: 34 rows take 680 of the 697.9 points, and a 35th would
    // need 700.
    for (const auto& [page, first, last] : {std::tuple{0, 1, 34}, {1, 35, 68}, {2, 69, 80}}) {
        const Page& laid = pages->pages[static_cast<size_t>(page)];
        EXPECT_TRUE(textOf(laid, u"r%1"_s.arg(first)) && textOf(laid, u"r%1"_s.arg(last)));
        // Neighbouring rows must not be repeated on the page. For r0 and r81, which do not exist,
        // the lookup is null anyway.
        EXPECT_FALSE(textOf(laid, u"r%1"_s.arg(first - 1)) || textOf(laid, u"r%1"_s.arg(last + 1)));
        // Rows keep their place in the sheet on later pages, and the transform shifts them. On the
        // second page, y = 34 × 20 = 680 has to land at the top margin, 72.
        EXPECT_NEAR(laid.transform.map(QPointF(0, (first - 1) * 20.0)).y(), 72, 0.01);
        // Without fitting, the sheet stays at full size.
        EXPECT_NEAR(laid.transform.m22(), 1.0, 1e-9);
    }
}

// Drawn from a thread of its own onto a picture at 150 dpi, the page shows its text where
// it lies and nothing elsewhere: a paragraph, and a cell of an exact row, whose text is
// drawn inside the row's edges.
TEST(RenderedDocument, drawsAPageFromAnotherThread) {
    QTemporaryDir folder;
    // 96 half-points are 48 points. The wide, heavy letters give plenty of dark pixels to count.
    const QString run = u"<w:r><w:rPr><w:sz w:val=\"96\"/></w:rPr><w:t>ШШШ</w:t></w:r>"_s;
    const QString path = writeFile(
        folder, u"copy.pd4"_s,
        kvitor::test::makeDocx(
            u"<w:p>"_s + run +
            u"</w:p><w:tbl><w:tblPr><w:tblCellMar><w:left w:w=\"0\" w:type=\"dxa\"/>"
            u"</w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr>"
            u"<w:trPr><w:trHeight w:val=\"1440\" w:hRule=\"exact\"/></w:trPr><w:tc><w:p>"_s +
            run +
            u"</w:p></w:tc></w:tr></w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
            u"<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/>"
            u"</w:sectPr>"_s));
    kvitor::Result<RenderedDocument> document = RenderedDocument::load(path);
    ASSERT_TRUE(document.ok()) << document.error().toStdString();
    ASSERT_EQ(document->pageCount(), 1);
    QImage image;
    // The document is loaded on this thread and drawn on the other. The two do not overlap:
    // `image` is written by the drawing thread alone and is read after the join.
    std::thread drawing([&] {
        // The page is laid out in points, and the picture has 150 / 72 pixels to each, so an A4
        // sheet is about 1240 by 1754.
        const QSizeF paper = document->pageLayout(0).fullRect(QPageLayout::Point).size();
        image = QImage((paper * 150 / 72).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // drawPage works in points, so the painter is scaled to the picture's resolution
        // beforehand.
        painter.scale(150.0 / 72, 150.0 / 72);
        document->drawPage(0, painter);
    });
    drawing.join();
    // Counts the dark pixels in a rectangle given in points. The rectangle must lie on the page,
    // as pixels outside the picture cannot be read.
    const auto darkIn = [&](QRectF points) {
        const QRect pixels = QRectF(points.topLeft() * 150 / 72, points.size() * 150 / 72).toRect();
        int dark = 0;
        // QRect's bottom and right are the last row and column inside it, hence the comparison
        // with <=.
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        return dark;
    };
    // Three 48-point letters from the margin's corner, on a line about 55 points high, and
    // again in the 72-point row below it.
    const double line = 55.2;
    // The lower limits are loose on purpose, since no font is named and the machine's default
    // decides the exact shapes. The second check also shows that clipping to the exact row does
    // not cut the text away.
    EXPECT_GT(darkIn(QRectF(72, 72, 100, line)), 2000);
    EXPECT_GT(darkIn(QRectF(72, 72 + line, 100, 72)), 2000);
    // Two points short of the margin, so that softened edges of the letters do not count.
    EXPECT_EQ(darkIn(QRectF(0, 0, 595, 70)), 0);
    // Starts 74 points below the paragraph's line, just past the 72-point row, at 201.2, and ends
    // at 801.2, still on the page of 841.9 points.
    EXPECT_EQ(darkIn(QRectF(0, 72 + line + 74, 595, 600)), 0);
}

} // namespace

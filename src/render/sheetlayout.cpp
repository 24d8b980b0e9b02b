/*
 * Lays out an XLSX workbook as pages of positioned fills, lines, texts and pictures. Styles and
 * shared strings are read first, since cells refer to both by index; then each chosen sheet is
 * read, turned into column and row edges in points, cut into pages and drawn cell by cell. Sheet
 * coordinates stay unscaled, and a page's transform maps them onto the paper. Content that can't
 * be reproduced does not stop the work: the first such finding is remembered, and at the end it
 * replaces the pages with an error.
 */
#include "render/sheetlayout.h"

#include "ooxml/package.h"
#include "ooxml/packageparts.h"
#include "ooxml/xml.h"
#include "render/fonts.h"
#include "render/refusal.h"
#include "render/textflow.h"
#include "render/xmlread.h"

#include <QPageSize>
#include <QRegularExpression>

#include <map>
#include <optional>

namespace kvitor::render {

using namespace Qt::Literals::StringLiterals;

namespace {

// Drawing offsets and sizes are stored in EMU, 914400 to the inch, so 12700 of them make one
// point.
constexpr double pointsPerEmu = 72.0 / 914400.0;
// The space between a cell's edge and its text, as the office application leaves it.
constexpr double textInset = 1.5;

struct SheetBorder {
    double width = 0; // none when 0
    Qt::PenStyle style = Qt::SolidLine;
    QColor color = Qt::black;
};

// One cellXfs entry with its font, fill and border indices already resolved. An invalid fill
// colour means no fill. The alignments are kept as the attribute's text, and an empty one gets its
// default in drawText().
struct CellStyle {
    TextFont font;
    QColor fill;
    SheetBorder left, right, top, bottom;
    QString horizontal;
    QString vertical;
    bool wrap = false;
    bool generalFormat = true; // numbers are shown as stored
};

// The text as it will be shown, after shared strings, booleans and decimal commas are dealt with.
// The number flag survives because an unaligned number goes to the right and other text to the
// left.
struct CellValue {
    QString text;
    bool number = false;
};

struct Range {
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0; // from 1, inclusive
    bool contains(int column, int row) const {
        return column >= column0 && column <= column1 && row >= row0 && row <= row1;
    }
};

// "B12" to column 2, row 12; nothing for anything else.
std::optional<std::pair<int, int>> parseCell(QStringView text) {
    int column = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'$')
        ++i;
    while (i < text.size() && text[i].isLetter()) {
        // Letters are digits of base 26 that count from A = 1, so there is no zero digit: "AB"
        // gives 1 * 26 + 2 = 28.
        column = column * 26 + (text[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    while (i < text.size() && text[i] == u'$')
        ++i;
    bool ok = false;
    // toInt() rejects an empty rest as well as trailing characters, so neither "B" nor "B12x" is
    // taken for a cell.
    const int row = text.mid(i).toInt(&ok);
    if (column <= 0 || !ok || row <= 0)
        return std::nullopt;
    return std::make_pair(column, row);
}

// Accepts one cell or two corners, with or without a sheet name in front: "Sheet1!$C$5:$A$2"
// becomes columns 1 to 3, rows 2 to 5. The corners may come in any order, because the minimum and
// maximum are taken per axis. A range of whole columns such as "$A:$C" yields nothing, since
// parseCell() requires a row.
std::optional<Range> parseRange(QStringView text) {
    const qsizetype bang = text.lastIndexOf(u'!');
    if (bang >= 0)
        text = text.mid(bang + 1);
    const qsizetype colon = text.indexOf(u':');
    const auto first = parseCell(colon < 0 ? text : text.left(colon));
    const auto second = colon < 0 ? first : parseCell(text.mid(colon + 1));
    if (!first || !second)
        return std::nullopt;
    return Range{std::min(first->first, second->first), std::min(first->second, second->second),
                 std::max(first->first, second->first), std::max(first->second, second->second)};
}

// Line widths as the office application draws SpreadsheetML's border styles.
SheetBorder sheetBorder(const pugi::xml_node& side) {
    // A side with no style, or with "none", returns with width 0, which drawBorder() takes as
    // nothing to draw.
    SheetBorder border;
    const QString style = attributeText(side, "style");
    if (style.isEmpty() || style == u"none"_s)
        return border;
    // The width of thin lines and of the styles not singled out below. The dash pattern is chosen
    // separately, so "mediumDashed" gets both the medium width and dashes.
    border.width = 0.75;
    if (style == u"medium"_s || style.startsWith(u"medium"_s))
        border.width = 1.75;
    else if (style == u"thick"_s)
        border.width = 2.5;
    else if (style == u"hair"_s)
        border.width = 0.25;
    else if (style == u"double"_s)
        border.width = 2.0;
    // The longest pattern is tested first, because "ashDot" is also found inside "ashDotDot".
    // Leaving off the first letter lets one test match both "dashDot" and "mediumDashDot", which
    // differ in its case.
    if (style.contains(u"ashDotDot"_s))
        border.style = Qt::DashDotDotLine;
    else if (style.contains(u"ashDot"_s))
        border.style = Qt::DashDotLine;
    else if (style.contains(u"ashed"_s))
        border.style = Qt::DashLine;
    else if (style == u"dotted"_s || style == u"hair"_s)
        border.style = Qt::DotLine;
    // A colour element without a usable rgb value leaves the border black.
    const QColor color = hexColor(attributeText(childNamed(side, "color"), "rgb"));
    if (color.isValid())
        border.color = color;
    return border;
}

// An xsd:boolean attribute: "1" or "true".
bool isTrue(const pugi::xml_node& node, std::string_view name) {
    const QString value = attributeText(node, name);
    return value == u"1"_s || value == u"true"_s;
}

// Lays out one workbook and is used once: run() moves the pages out of it. The styles, shared
// strings, pages and first refusal last for the whole workbook, while the fields from m_columnX
// down belong to the current sheet and are reset or rebuilt by layOutSheet(). Methods that take a
// column or row count from 1.
class SheetLayout {
public:
    SheetLayout(const ooxml::Package& package, const QString& path)
        : m_package(package)
        , m_path(path) {}

    Result<Pages> run();

private:
    struct Sheet {
        std::string part;
        std::optional<Range> printArea;
    };

    Result<std::vector<Sheet>> readWorkbook();
    void readStyles(const std::string& part);
    void readSharedStrings(const std::string& part);
    Status layOutSheet(const Sheet& sheet);
    void readCells(const pugi::xml_node& sheetData);
    void readDrawing(const std::string& sheetPart, const std::string& id);
    void checkSheet(const pugi::xml_node& worksheet);

    // The left edge of a column in unscaled points from the sheet's left side. The right edge of
    // column c is columnLeft(c + 1), so a hidden column has two equal edges.
    double columnLeft(int column) const;
    double rowTop(int row) const;
    const CellStyle& styleOf(int column, int row) const;
    bool isEmpty(int column, int row) const;
    std::optional<Range> mergeAt(int column, int row) const;
    // Here and in drawText(), area is the part of the sheet on the current page, not the whole
    // print area.
    void drawCell(Page& page, int column, int row, const Range& area);
    void drawText(Page& page, const Range& box, const CellValue& value, const CellStyle& style,
                  const Range& area);
    void drawBorder(Page& page, const SheetBorder& border, QPointF from, QPointF to) const;

    // Records content that can't be drawn and lets the work go on. Later calls change nothing, so
    // the message names the first obstacle met. Since run() then discards the pages, callers may
    // leave placeholder results behind after a refusal.
    void refuse(const QString& what) {
        if (m_missing.isEmpty())
            m_missing = what;
    }

    // Held by reference: the package has to outlive this object.
    const ooxml::Package& m_package;
    QString m_path;
    std::string m_workbookPart;
    // Indexed by a cell's "s" attribute, so the order of the cellXfs entries must be kept.
    std::vector<CellStyle> m_styles;
    std::vector<QString> m_sharedStrings;
    // Replaced by the first font of the styles part when there is one. Column widths are counted
    // in its digits, so it affects the geometry of the sheet and not just its text.
    TextFont m_defaultFont{u"Calibri"_s, 11.0};
    TextMeasure m_measure;
    Pages m_pages;
    QString m_missing;

    // The sheet being laid out.
    std::vector<double> m_columnX; // left edge of column c at m_columnX[c - 1]
    // The top edge of row r is at m_rowY[r - 1], in points like the column edges.
    std::vector<double> m_rowY;
    double m_defaultWidth = 0;
    double m_defaultHeight = 15;
    // Holds cells with text to show; a cell that is missing here counts as empty, even if it has a
    // style.
    std::map<std::pair<int, int>, CellValue> m_values;    // by (row, column)
    std::map<std::pair<int, int>, unsigned> m_cellStyles; // by (row, column)
    std::vector<Range> m_merges;
    std::vector<ImageItem> m_pictures;
    // The furthest column and row in use, counted from 1. Without a print area they set the far
    // corner of what is printed.
    int m_lastColumn = 1, m_lastRow = 1;
};

Result<std::vector<SheetLayout::Sheet>> SheetLayout::readWorkbook() {
    pugi::xml_document relations;
    const QByteArray* rels = m_package.part("_rels/.rels");
    if (rels == nullptr || !ooxml::parseXml(relations, *rels, u"_rels/.rels"_s))
        return unreadable(m_path, u"в нём нет связей пакета"_s);
    for (const pugi::xml_node& rel : relations.document_element().children()) {
        // Relationships are recognised by the end of their type, so the namespace in front of it
        // does not matter. The target is resolved against the package root.
        if (std::string_view(rel.attribute("Type").value()).ends_with("/officeDocument"))
            m_workbookPart = ooxml::resolveTarget("", rel.attribute("Target").value());
    }
    pugi::xml_document workbook;
    const QByteArray* bytes = m_package.part(m_workbookPart);
    if (bytes == nullptr)
        return unreadable(m_path, u"в нём нет книги"_s);
    if (Status parsed = ooxml::parseXml(workbook, *bytes, QString::fromStdString(m_workbookPart));
        !parsed)
        return unreadable(m_path, parsed.error());

    pugi::xml_document workbookRelations;
    // These relationships are optional here: without them the loop below has nothing to visit, and
    // the sheets are laid out with default styles and no shared strings.
    if (const QByteArray* wbRels = m_package.part(ooxml::relationshipsOf(m_workbookPart)))
        (void)ooxml::parseXml(workbookRelations, *wbRels, QString());
    for (const pugi::xml_node& rel : workbookRelations.document_element().children()) {
        const std::string_view type = rel.attribute("Type").value();
        const std::string target =
            ooxml::resolveTarget(m_workbookPart, rel.attribute("Target").value());
        // Styles and shared strings have to be loaded before a sheet is laid out, because
        // readCells() looks up both while it reads.
        if (type.ends_with("/styles"))
            readStyles(target);
        else if (type.ends_with("/sharedStrings"))
            readSharedStrings(target);
    }

    const pugi::xml_node root = workbook.document_element();
    std::map<int, Range> printAreas;
    for (const pugi::xml_node& name : childNamed(root, "definedNames").children()) {
        // A print area belongs to one sheet through localSheetId, a position in the workbook's
        // sheet list that counts from 0. Names without it are passed over.
        if (attributeText(name, "name") != u"_xlnm.Print_Area"_s ||
            !attributeNamed(name, "localSheetId"))
            continue;
        const QString text = QString::fromUtf8(name.text().get());
        // A comma separates the parts of a multiple print area, while parseRange() looks just at
        // what follows the last sheet name, so such an area is refused and not reduced to one
        // part.
        if (text.contains(u','))
            refuse(u"область печати из нескольких частей"_s);
        if (const auto range = parseRange(text))
            printAreas[static_cast<int>(attributeNumber(name, "localSheetId", -1))] = *range;
    }
    // The sheet the workbook opens on is the one filled: an office prints it alone (the
    // engine hides the others in a copy for printing) and shows it first in a preview, so
    // that is what is drawn where it is visible; otherwise every visible sheet.
    const int activeTab = static_cast<int>(
        attributeNumber(childNamed(childNamed(root, "bookViews"), "workbookView"), "activeTab", 0));
    std::vector<Sheet> sheets;
    std::optional<Sheet> active;
    int index = 0;
    for (const pugi::xml_node& sheet : childNamed(root, "sheets").children()) {
        if (!isNamed(sheet, "sheet"))
            continue;
        const QString state = attributeText(sheet, "state");
        // Hidden sheets are left out but still counted in index. If the active sheet is hidden,
        // active stays empty and all visible sheets are returned.
        if (state != u"hidden"_s && state != u"veryHidden"_s) {
            Sheet visible;
            visible.part = ooxml::relationshipTarget(m_package, m_workbookPart,
                                                     attributeNamed(sheet, "id").value());
            if (const auto area = printAreas.find(index); area != printAreas.end())
                visible.printArea = area->second;
            if (index == activeTab)
                active = visible;
            sheets.push_back(visible);
        }
        // Counts hidden sheets too, because activeTab and localSheetId are positions among all
        // sheets. With sheets A, hidden B and C, an activeTab of 2 means C.
        ++index;
    }
    if (sheets.empty())
        return unreadable(m_path, u"в книге нет видимых листов"_s);
    if (active)
        return std::vector<Sheet>{*active};
    return sheets;
}

// Resolves the style tables bottom up: fonts, fills and borders are collected first, then each
// cellXfs entry picks from them by index. Every entry of a table must add one element to its
// vector, even when nothing in it is usable, or the later indices would shift. A missing or
// unreadable part leaves m_styles empty, and styleOf() then returns a default style.
void SheetLayout::readStyles(const std::string& part) {
    pugi::xml_document styles;
    const QByteArray* bytes = m_package.part(part);
    if (bytes == nullptr || !ooxml::parseXml(styles, *bytes, QString()))
        return;
    const pugi::xml_node root = styles.document_element();
    std::vector<TextFont> fonts;
    for (const pugi::xml_node& font : childNamed(root, "fonts").children()) {
        TextFont wanted{u"Calibri"_s, 11.0};
        wanted.family = attributeText(childNamed(font, "name"), "val");
        wanted.sizePt = attributeNumber(childNamed(font, "sz"), "val", 11.0);
        wanted.bold = isOn(childNamed(font, "b"));
        wanted.italic = isOn(childNamed(font, "i"));
        const pugi::xml_node underline = childNamed(font, "u");
        // An underline element without a value still underlines; just an explicit "none" turns it
        // off.
        wanted.underline = underline && attributeText(underline, "val") != u"none"_s;
        const QColor color = hexColor(attributeText(childNamed(font, "color"), "rgb"));
        if (color.isValid())
            wanted.color = color;
        if (isOn(childNamed(font, "strike")) || childNamed(font, "vertAlign"))
            refuse(u"зачёркнутый текст или индексы"_s);
        fonts.push_back(wanted);
    }
    // Set before the cellXfs are read, since an entry whose fontId is out of range falls back to
    // it.
    if (!fonts.empty())
        m_defaultFont = fonts.front();
    std::vector<std::pair<QColor, bool>> fills; // the colour, and whether it is a pattern
    for (const pugi::xml_node& fill : childNamed(root, "fills").children()) {
        const pugi::xml_node pattern = childNamed(fill, "patternFill");
        const QString type = attributeText(pattern, "patternType");
        // A solid fill takes its colour from fgColor. Other patterns are noted but not refused
        // yet, because the table may hold patterns that no printed cell uses.
        if (type == u"solid"_s)
            fills.push_back(
                {hexColor(attributeText(childNamed(pattern, "fgColor"), "rgb")), false});
        else
            fills.push_back({QColor(), !type.isEmpty() && type != u"none"_s});
    }
    std::vector<std::array<SheetBorder, 4>> borders;
    for (const pugi::xml_node& border : childNamed(root, "borders").children()) {
        borders.push_back(
            {sheetBorder(childNamed(border, "left")), sheetBorder(childNamed(border, "right")),
             sheetBorder(childNamed(border, "top")), sheetBorder(childNamed(border, "bottom"))});
        const pugi::xml_node diagonal = childNamed(border, "diagonal");
        if (diagonal && !attributeText(diagonal, "style").isEmpty())
            refuse(u"диагональную границу ячейки"_s);
    }
    for (const pugi::xml_node& xf : childNamed(root, "cellXfs").children()) {
        CellStyle style;
        const auto at = [&](const char* name) {
            return static_cast<size_t>(attributeNumber(xf, name, 0));
        };
        style.font = at("fontId") < fonts.size() ? fonts[at("fontId")] : m_defaultFont;
        if (at("fillId") < fills.size()) {
            style.fill = fills[at("fillId")].first;
            // Fully transparent black is still a valid QColor, unlike the QColor() that stands for
            // no fill, so drawCell() can tell the two apart by testing validity first and alpha
            // second.
            if (fills[at("fillId")].second)
                style.fill = QColor(0, 0, 0, 0); // marks a pattern, refused when a cell uses it
        }
        if (at("borderId") < borders.size()) {
            const auto& sides = borders[at("borderId")];
            style.left = sides[0];
            style.right = sides[1];
            style.top = sides[2];
            style.bottom = sides[3];
        }
        const pugi::xml_node alignment = childNamed(xf, "alignment");
        style.horizontal = attributeText(alignment, "horizontal");
        style.vertical = attributeText(alignment, "vertical");
        style.wrap = isTrue(alignment, "wrapText");
        // Just these two formats leave the stored text as it is. Another format matters when a
        // cell holds a number, so readCells() makes that check and not this loop.
        const int format = static_cast<int>(attributeNumber(xf, "numFmtId", 0));
        style.generalFormat = format == 0 || format == 49; // General, or text
        if (attributeNumber(alignment, "textRotation", 0) != 0)
            refuse(u"повёрнутый текст"_s);
        if (style.horizontal == u"fill"_s)
            refuse(u"ячейку, заполненную повтором текста"_s);
        m_styles.push_back(style);
    }
}

void SheetLayout::readSharedStrings(const std::string& part) {
    pugi::xml_document strings;
    const QByteArray* bytes = m_package.part(part);
    if (bytes == nullptr || !ooxml::parseXml(strings, *bytes, QString()))
        return;
    // Cells refer to these strings by position, so each si adds one entry, even an empty one. A
    // string is either a plain t or a series of r runs; the runs are joined and their own
    // formatting is dropped.
    for (const pugi::xml_node& si : strings.document_element().children()) {
        if (!isNamed(si, "si"))
            continue;
        QString text;
        for (const pugi::xml_node& child : si.children()) {
            if (isNamed(child, "t"))
                text += QString::fromUtf8(child.text().get());
            else if (isNamed(child, "r"))
                text += QString::fromUtf8(childNamed(child, "t").text().get());
        }
        m_sharedStrings.push_back(text);
    }
}

// Tells two kinds of failure apart. An unreadable workbook or sheet returns at once, while refused
// content is reported after all the chosen sheets have been laid out. Both win over the pages, so
// a caller never receives a partial result.
Result<Pages> SheetLayout::run() {
    Result<std::vector<Sheet>> sheets = readWorkbook();
    if (!sheets)
        return Error{sheets.error()};
    for (const Sheet& sheet : sheets.value()) {
        if (Status laid = layOutSheet(sheet); !laid)
            return Error{laid.error()};
    }
    if (!m_missing.isEmpty())
        return cannotDraw(m_path, m_missing);
    return std::move(m_pages);
}

// Refuses sheet features that would change the printed page but have no counterpart in this
// layout. Header and footer parts count only if they hold text, so an empty headerFooter element
// is accepted.
void SheetLayout::checkSheet(const pugi::xml_node& worksheet) {
    for (const pugi::xml_node& child : worksheet.children()) {
        const std::string_view name = localName(child);
        if (name == "conditionalFormatting")
            refuse(u"условное форматирование"_s);
        else if (name == "headerFooter") {
            for (const pugi::xml_node& part : child.children()) {
                if (!QString::fromUtf8(part.text().get()).trimmed().isEmpty())
                    refuse(u"колонтитулы"_s);
            }
        } else if (name == "rowBreaks" || name == "colBreaks")
            refuse(u"разрывы страниц"_s);
        else if (name == "printOptions" && isTrue(child, "gridLines"))
            refuse(u"печать сетки листа"_s);
        else if (name == "oleObjects" || name == "controls")
            refuse(u"внедрённые объекты или элементы управления"_s);
        else if (name == "picture")
            refuse(u"фоновый рисунок листа"_s);
    }
}

void SheetLayout::readCells(const pugi::xml_node& sheetData) {
    for (const pugi::xml_node& row : sheetData.children()) {
        if (!isNamed(row, "row"))
            continue;
        for (const pugi::xml_node& c : row.children()) {
            if (!isNamed(c, "c"))
                continue;
            const auto address = parseCell(attributeText(c, "r"));
            if (!address)
                continue;
            // The key is (row, column), the reverse of what parseCell() returns; styleOf(),
            // isEmpty() and drawCell() build theirs in the same order.
            const auto key = std::make_pair(address->second, address->first);
            // The style is stored before the early exits below, so that a cell without text still
            // gets its fill and borders.
            if (attributeNamed(c, "s"))
                m_cellStyles[key] = static_cast<unsigned>(attributeNumber(c, "s", 0));
            if (childNamed(c, "f")) {
                refuse(u"формулы"_s);
                continue;
            }
            const QString type = attributeText(c, "t");
            CellValue value;
            const QString stored = QString::fromUtf8(childNamed(c, "v").text().get());
            if (type == u"s"_s) {
                // An index past the table gives an empty text. A negative one becomes a huge
                // size_t and is caught by the same test.
                const auto index = static_cast<size_t>(stored.toLongLong());
                value.text = index < m_sharedStrings.size() ? m_sharedStrings[index] : QString();
            } else if (type == u"inlineStr"_s) {
                for (const pugi::xml_node& part : childNamed(c, "is").children()) {
                    if (isNamed(part, "t"))
                        value.text += QString::fromUtf8(part.text().get());
                    else if (isNamed(part, "r"))
                        value.text += QString::fromUtf8(childNamed(part, "t").text().get());
                }
            } else if (type == u"b"_s) {
                value.text = stored == u"1"_s ? u"ИСТИНА"_s : u"ЛОЖЬ"_s;
            } else {
                value.text = stored;
                // A cell without a type is a number. Other types that reach this branch keep their
                // stored text unchanged.
                value.number = type.isEmpty() || type == u"n"_s;
                if (value.number && !stored.isEmpty())
                    value.text.replace(u'.', u',');
            }
            // An empty text is not stored, so the neighbours may run over this cell, and it does
            // not extend the used area.
            if (value.text.isEmpty())
                continue;
            const auto style = m_cellStyles.find(key);
            if (value.number && style != m_cellStyles.end() && style->second < m_styles.size() &&
                !m_styles[style->second].generalFormat)
                refuse(u"числа в особом формате (дата, деньги, проценты …)"_s);
            m_values[key] = value;
            m_lastColumn = std::max(m_lastColumn, address->first);
            m_lastRow = std::max(m_lastRow, address->second);
        }
    }
}

// Reads the pictures of one drawing into m_pictures, as rectangles in sheet points. The column and
// row edges must be built first, since anchors are placed relative to cells.
void SheetLayout::readDrawing(const std::string& sheetPart, const std::string& id) {
    const std::string part = ooxml::relationshipTarget(m_package, sheetPart, id);
    const QByteArray* bytes = m_package.part(part);
    pugi::xml_document drawing;
    if (bytes == nullptr || !ooxml::parseXml(drawing, *bytes, QString())) {
        refuse(u"рисунки листа, которых нет в документе"_s);
        return;
    }
    for (const pugi::xml_node& anchor : drawing.document_element().children()) {
        const std::string_view kind = localName(anchor);
        if (kind != "oneCellAnchor" && kind != "twoCellAnchor" && kind != "absoluteAnchor")
            continue;
        const pugi::xml_node pic = childNamed(anchor, "pic");
        if (!pic) {
            refuse(u"фигуру, надпись или диаграмму на листе"_s);
            continue;
        }
        // Marker columns and rows count from 0, those of columnLeft() and rowTop() from 1, hence
        // the + 1. A marker with col 2 and colOff 12700 lies one point to the right of column 3's
        // left edge.
        const auto point = [&](const pugi::xml_node& marker) {
            const int column = static_cast<int>(std::atof(childNamed(marker, "col").text().get()));
            const int row = static_cast<int>(std::atof(childNamed(marker, "row").text().get()));
            return QPointF(columnLeft(column + 1) +
                               std::atof(childNamed(marker, "colOff").text().get()) * pointsPerEmu,
                           rowTop(row + 1) +
                               std::atof(childNamed(marker, "rowOff").text().get()) * pointsPerEmu);
        };
        QRectF rect;
        const pugi::xml_node ext = childNamed(anchor, "ext");
        const QSizeF size(attributeNumber(ext, "cx", 0) * pointsPerEmu,
                          attributeNumber(ext, "cy", 0) * pointsPerEmu);
        // The anchors fix a picture differently: by a corner cell and a size, by two corner cells,
        // or by an absolute position and a size. With two corners the size follows the columns and
        // rows between them.
        if (kind == "oneCellAnchor") {
            rect = QRectF(point(childNamed(anchor, "from")), size);
        } else if (kind == "twoCellAnchor") {
            rect = QRectF(point(childNamed(anchor, "from")), point(childNamed(anchor, "to")));
        } else {
            const pugi::xml_node pos = childNamed(anchor, "pos");
            rect = QRectF(QPointF(attributeNumber(pos, "x", 0) * pointsPerEmu,
                                  attributeNumber(pos, "y", 0) * pointsPerEmu),
                          size);
        }
        const pugi::xml_node blip = childNamed(childNamed(pic, "blipFill"), "blip");
        // The image's relationship id is looked up from the drawing part, not from the sheet,
        // because the reference stands in the drawing.
        const std::string image =
            ooxml::relationshipTarget(m_package, part, attributeNamed(blip, "embed").value());
        const QByteArray* imageBytes = m_package.part(image);
        QImage picture;
        // A rectangle without area is refused along with a bad image; this includes a two-cell
        // anchor whose second corner is not beyond the first.
        if (imageBytes == nullptr || !picture.loadFromData(*imageBytes) || rect.isEmpty()) {
            refuse(u"рисунок, которого нет в документе или который не читается"_s);
            continue;
        }
        m_pictures.push_back({rect, drawableImage(picture)});
    }
}

// Columns past the stored edges continue at the default width, so the print area can grow towards
// a picture. With edges 0, 50, 100 and a default width of 50, column 5 has index 4 and lies at 100
// + (4 - 2) * 50 = 200. The edges must not be empty, as back() is used.
double SheetLayout::columnLeft(int column) const {
    const auto index = static_cast<size_t>(std::max(1, column) - 1);
    if (index < m_columnX.size())
        return m_columnX[index];
    return m_columnX.back() + static_cast<double>(index - (m_columnX.size() - 1)) * m_defaultWidth;
}

// Works for rows as columnLeft() does for columns, with the default height beyond the stored
// edges.
double SheetLayout::rowTop(int row) const {
    const auto index = static_cast<size_t>(std::max(1, row) - 1);
    if (index < m_rowY.size())
        return m_rowY[index];
    return m_rowY.back() + static_cast<double>(index - (m_rowY.size() - 1)) * m_defaultHeight;
}

// A cell without its own style uses entry 0. The fallback is static because a reference is
// returned; references into m_styles stay valid during layout, as the table is filled before the
// first sheet.
const CellStyle& SheetLayout::styleOf(int column, int row) const {
    static const CellStyle none;
    const auto found = m_cellStyles.find({row, column});
    const size_t index = found != m_cellStyles.end() ? found->second : 0;
    return index < m_styles.size() ? m_styles[index] : none;
}

bool SheetLayout::isEmpty(int column, int row) const {
    return !m_values.contains({row, column});
}

std::optional<Range> SheetLayout::mergeAt(int column, int row) const {
    for (const Range& merge : m_merges) {
        if (merge.contains(column, row))
            return merge;
    }
    return std::nullopt;
}

// Works in a fixed order: read the cells, fix the column and row edges, place the pictures, choose
// the area and the scale, then cut and draw the pages. The edges depend on how far the cells and
// merges reach, and the pictures depend on the edges. Pages are added to m_pages after those of
// earlier sheets.
Status SheetLayout::layOutSheet(const Sheet& sheet) {
    pugi::xml_document xml;
    const QByteArray* bytes = m_package.part(sheet.part);
    if (bytes == nullptr)
        return unreadable(m_path,
                          u"в книге нет листа «%1»"_s.arg(QString::fromStdString(sheet.part)));
    if (Status parsed = ooxml::parseXml(xml, *bytes, QString::fromStdString(sheet.part)); !parsed)
        return unreadable(m_path, parsed.error());
    const pugi::xml_node root = xml.document_element();
    checkSheet(root);
    // Several sheets may pass through the same object, so nothing of the previous one may remain.
    m_values.clear();
    m_cellStyles.clear();
    m_merges.clear();
    m_pictures.clear();
    m_lastColumn = m_lastRow = 1;

    // Columns: their width is counted in the widest digit of the workbook's first font.
    const double digit = m_measure.maxDigitWidth(m_defaultFont);
    const pugi::xml_node format = childNamed(root, "sheetFormatPr");
    m_defaultHeight = attributeNumber(format, "defaultRowHeight", 15);
    // Without defaultColWidth the default is the base width plus 0.71, in digits. With a base of 8
    // and a digit 5.5 points wide, that is 8.71 * 5.5, or about 47.9 points.
    m_defaultWidth = attributeNumber(format, "defaultColWidth",
                                     attributeNumber(format, "baseColWidth", 8) + 0.71) *
                     digit;
    std::map<int, double> widths;
    for (const pugi::xml_node& col : childNamed(root, "cols").children()) {
        const int min = static_cast<int>(attributeNumber(col, "min", 0));
        const int max = std::min(16384, static_cast<int>(attributeNumber(col, "max", 0)));
        const bool hidden = attributeText(col, "hidden") == u"1"_s;
        // One col element sets at most 1024 columns. An element that runs to the last column,
        // 16384, therefore does not stretch the table of edges over the whole sheet; columns past
        // the limit keep the default width.
        for (int c = min; c <= max && c - min < 1024; ++c)
            widths[c] = hidden ? 0.0 : attributeNumber(col, "width", 0) * digit;
    }
    const pugi::xml_node sheetData = childNamed(root, "sheetData");
    readCells(sheetData);
    std::map<int, double> heights;
    for (const pugi::xml_node& row : sheetData.children()) {
        const int r = static_cast<int>(attributeNumber(row, "r", 0));
        if (r <= 0)
            continue;
        // A hidden row gets height 0 and is not removed, so the row numbers still match the edges.
        // It takes no room on the page, and drawCell() skips its cells.
        if (attributeText(row, "hidden") == u"1"_s)
            heights[r] = 0;
        else if (attributeNamed(row, "ht"))
            heights[r] = attributeNumber(row, "ht", m_defaultHeight);
        // A row listed in the sheet counts as used even if none of its cells has text.
        m_lastRow = std::max(m_lastRow, r);
    }
    for (const pugi::xml_node& merge : childNamed(root, "mergeCells").children()) {
        if (const auto range = parseRange(attributeText(merge, "ref")))
            m_merges.push_back(*range);
    }

    // A merged range is printed whole, even when its far cells are not listed in the sheet.
    for (const Range& merge : m_merges) {
        m_lastColumn = std::max(m_lastColumn, merge.column1);
        m_lastRow = std::max(m_lastRow, merge.row1);
    }
    // The edges must cover the used cells, the explicit widths and the print area, because
    // columnLeft() gives anything beyond them the default width.
    const int columnsKnown = std::max({m_lastColumn, widths.empty() ? 1 : widths.rbegin()->first,
                                       sheet.printArea ? sheet.printArea->column1 : 1});
    const int rowsKnown = std::max({m_lastRow, heights.empty() ? 1 : heights.rbegin()->first,
                                    sheet.printArea ? sheet.printArea->row1 : 1});
    // Each edge is the sum of the widths before it. Widths of 50, 0 and 30 give edges 0, 50, 50,
    // 80. The loop runs one column past the last known one, so the right edge of that last column
    // is stored too.
    m_columnX.assign(1, 0.0);
    for (int c = 1; c <= columnsKnown + 1; ++c)
        m_columnX.push_back(m_columnX.back() + (widths.contains(c) ? widths[c] : m_defaultWidth));
    m_rowY.assign(1, 0.0);
    for (int r = 1; r <= rowsKnown + 1; ++r)
        m_rowY.push_back(m_rowY.back() + (heights.contains(r) ? heights[r] : m_defaultHeight));

    if (const pugi::xml_node drawing = childNamed(root, "drawing"))
        readDrawing(sheet.part, attributeNamed(drawing, "id").value());
    // Without a print area the page holds every cell used and every picture.
    Range area = sheet.printArea.value_or(Range{1, 1, m_lastColumn, m_lastRow});
    // Every cell of the area is visited for each page: a whole sheet's area would take
    // minutes. Our templates print a few hundred cells.
    constexpr qint64 mostCells = 1'000'000;
    // One factor is widened to 64 bits first, because a full sheet of 16384 columns by 1048576
    // rows has about 17 billion cells, more than an int can hold. The refusal is already recorded,
    // so returning normally here still ends in an error from run().
    if (qint64(area.column1 - area.column0 + 1) * (area.row1 - area.row0 + 1) > mostCells) {
        refuse(u"область печати больше миллиона ячеек"_s);
        return {};
    }
    if (!sheet.printArea) {
        for (const ImageItem& picture : m_pictures) {
            // The area grows until its far edge reaches the picture's. The tolerance of 0.01 point
            // keeps a picture that ends on a cell edge from adding an empty column through
            // rounding.
            while (columnLeft(area.column1 + 1) < picture.rect.right() - 0.01)
                ++area.column1;
            while (rowTop(area.row1 + 1) < picture.rect.bottom() - 0.01)
                ++area.row1;
        }
    }

    // The page: paper, margins, and the scale that fits the print area as the setup asks.
    const pugi::xml_node setup = childNamed(root, "pageSetup");
    const pugi::xml_node marginsNode = childNamed(root, "pageMargins");
    const QMarginsF margins(attributeNumber(marginsNode, "left", 0.7) * 72,
                            attributeNumber(marginsNode, "top", 0.75) * 72,
                            attributeNumber(marginsNode, "right", 0.7) * 72,
                            attributeNumber(marginsNode, "bottom", 0.75) * 72);
    QPageSize::PageSizeId paper = QPageSize::A4;
    switch (static_cast<int>(attributeNumber(setup, "paperSize", 9))) {
    case 1:
        paper = QPageSize::Letter;
        break;
    case 5:
        paper = QPageSize::Legal;
        break;
    case 8:
        paper = QPageSize::A3;
        break;
    case 9:
        paper = QPageSize::A4;
        break;
    case 11:
        paper = QPageSize::A5;
        break;
    case 13:
        paper = QPageSize::B5;
        break;
    default:
        // The paper stays A4 so that the layout can go on, but the refusal keeps these pages from
        // being returned.
        refuse(u"размер бумаги листа с кодом %1"_s.arg(attributeText(setup, "paperSize")));
        break;
    }
    const bool landscape = attributeText(setup, "orientation") == u"landscape"_s;
    const QPageLayout layout(QPageSize(paper),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                             QPageLayout::Point);
    const QRectF paint = exactPaintRect(layout);

    const double areaWidth = columnLeft(area.column1 + 1) - columnLeft(area.column0);
    const double areaHeight = rowTop(area.row1 + 1) - rowTop(area.row0);
    double scale = attributeNumber(setup, "scale", 100) / 100.0;
    // Fitting to pages replaces the scale attribute instead of combining with it.
    const bool fit = isTrue(childNamed(childNamed(root, "sheetPr"), "pageSetUpPr"), "fitToPage");
    if (fit) {
        const double across = attributeNumber(setup, "fitToWidth", 1);
        const double down = attributeNumber(setup, "fitToHeight", 1);
        // Starting from 1 means that fitting can shrink the area but not enlarge it. An area 900
        // points wide on one page 450 points wide gets 0.5. A count of 0 sets no limit in that
        // direction, so the other one decides alone.
        scale = 1.0;
        if (across > 0)
            scale = std::min(scale, paint.width() * across / areaWidth);
        if (down > 0)
            scale = std::min(scale, paint.height() * down / areaHeight);
    }
    // Below a tenth the area is not shrunk further; what then does not fit goes on to more pages.
    scale = std::clamp(scale, 0.1, 4.0);

    // Pages down, then across, each as many whole rows and columns as fit.
    auto splits = [&](int first, int last, double room, auto edge) {
        std::vector<std::pair<int, int>> out;
        int start = first;
        while (start <= last) {
            int end = start;
            // edge(end + 2) is the far edge of the next row or column, so this asks whether that
            // one still fits. The start is taken without asking, so one that is larger than the
            // page gets a page to itself and the loop always advances. Five rows of 100 points
            // with room for 250 split into 1-2, 3-4 and 5.
            while (end < last && (edge(end + 2) - edge(start)) * scale <= room + 0.01)
                ++end;
            out.push_back({start, end});
            start = end + 1;
        }
        return out;
    };
    const auto columnSpans =
        splits(area.column0, area.column1, paint.width(), [&](int c) { return columnLeft(c); });
    const auto rowSpans =
        splits(area.row0, area.row1, paint.height(), [&](int r) { return rowTop(r); });
    const pugi::xml_node options = childNamed(root, "printOptions");
    const bool centreAcross = isTrue(options, "horizontalCentered");
    const bool centreDown = isTrue(options, "verticalCentered");
    for (const auto& [column0, column1] : columnSpans) {
        for (const auto& [row0, row1] : rowSpans) {
            const Range part{column0, row0, column1, row1};
            Page page;
            page.layout = layout;
            const double width = (columnLeft(column1 + 1) - columnLeft(column0)) * scale;
            const double height = (rowTop(row1 + 1) - rowTop(row0)) * scale;
            const double x = paint.left() + (centreAcross ? (paint.width() - width) / 2 : 0.0);
            const double y = paint.top() + (centreDown ? (paint.height() - height) / 2 : 0.0);
            // QTransform applies the last call to a point first: the part's corner moves to the
            // origin, then comes the scale, then the shift onto the paper. With a corner at 200, a
            // scale of 0.5 and x = 50, a point at 260 lands at (260 - 200) * 0.5 + 50 = 80.
            page.transform.translate(x, y);
            page.transform.scale(scale, scale);
            page.transform.translate(-columnLeft(column0), -rowTop(row0));
            for (int r = row0; r <= row1; ++r) {
                for (int c = column0; c <= column1; ++c)
                    drawCell(page, c, r, part);
            }
            const QRectF visible(QPointF(columnLeft(column0), rowTop(row0)),
                                 QPointF(columnLeft(column1 + 1), rowTop(row1 + 1)));
            for (const ImageItem& picture : m_pictures) {
                // A picture that crosses a page break is added to each page it touches, with its
                // full rectangle.
                if (picture.rect.intersects(visible))
                    page.images.push_back(picture);
            }
            m_pages.pages.push_back(std::move(page));
        }
    }
    return {};
}

// Adds one cell's fill, borders and text to the page in sheet coordinates. It is called for each
// cell of a merged range too: every one fills its own rectangle, while the text is added once per
// page.
void SheetLayout::drawCell(Page& page, int column, int row, const Range& area) {
    const CellStyle& style = styleOf(column, row);
    const std::optional<Range> merge = mergeAt(column, row);
    const Range box = merge.value_or(Range{column, row, column, row});
    const bool origin = box.column0 == column && box.row0 == row;
    const QRectF cell(QPointF(columnLeft(column), rowTop(row)),
                      QPointF(columnLeft(column + 1), rowTop(row + 1)));
    if (cell.isEmpty())
        return; // a hidden row or column
    if (style.fill.isValid()) {
        if (style.fill.alpha() == 0)
            refuse(u"узорную заливку ячеек"_s);
        else
            page.fills.push_back({cell, style.fill});
    }
    // Each cell draws its sides that lie on the edge of its merged range.
    if (column == box.column0)
        drawBorder(page, style.left, cell.topLeft(), cell.bottomLeft());
    if (column == box.column1)
        drawBorder(page, style.right, cell.topRight(), cell.bottomRight());
    if (row == box.row0)
        drawBorder(page, style.top, cell.topLeft(), cell.topRight());
    if (row == box.row1)
        drawBorder(page, style.bottom, cell.bottomLeft(), cell.bottomRight());

    // Normally the top left cell draws the text. If a merge began on an earlier page, its first
    // cell on this page does so instead: for A1:A10 on a page starting at row 6, that is A6. The
    // text is still placed against the whole merged box.
    const bool visibleOrigin = origin || (column == std::max(box.column0, area.column0) &&
                                          row == std::max(box.row0, area.row0));
    if (!visibleOrigin)
        return;
    // Text and style come from the merge's top left cell, whichever cell is drawing.
    const auto value = m_values.find({box.row0, box.column0});
    if (value == m_values.end())
        return;
    drawText(page, box, value->second, styleOf(box.column0, box.row0), area);
}

void SheetLayout::drawText(Page& page, const Range& box, const CellValue& value,
                           const CellStyle& style, const Range& area) {
    QString horizontal = style.horizontal;
    if (horizontal.isEmpty() || horizontal == u"general"_s)
        horizontal = value.number ? u"right"_s : u"left"_s;
    QRectF rect(QPointF(columnLeft(box.column0), rowTop(box.row0)),
                QPointF(columnLeft(box.column1 + 1), rowTop(box.row1 + 1)));
    // A line break in the text breaks the line, wrapping or not, as the office application
    // shows it.
    const QString& text = value.text;
    std::vector<Piece> pieces;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // "a\nb" becomes text, break, text. An empty line still adds its empty text piece.
        if (i > 0)
            pieces.push_back({Piece::Kind::Break, {}, style.font, {}, {}});
        pieces.push_back({Piece::Kind::Text, lines[i], style.font, {}, {}});
    }
    const double width = rect.width() - 2 * textInset;
    const std::vector<FlowLine> flow = flowLines(pieces, width, style.font, m_measure, style.wrap);

    // Text that does not wrap runs on over empty neighbours, as far as it needs.
    QRectF clip = rect;
    if (!style.wrap && box.column0 == box.column1 && box.row0 == box.row1 && !flow.empty()) {
        // The inset is needed on both sides, just as it was taken off the width above.
        const double need = flow.front().width + 2 * textInset;
        const bool right = horizontal == u"right"_s;
        const bool centre = horizontal == u"center"_s || horizontal == u"centerContinuous"_s;
        int c0 = box.column0, c1 = box.column1;
        auto room = [&] { return columnLeft(c1 + 1) - columnLeft(c0); };
        // The clip widens cell by cell until the text has room, or until it meets the page part's
        // edge, a cell with text or a merge. Left-aligned text 120 points wide in a 50-point
        // column with two empty neighbours of 50 grows from 50 to 100 to 150 and stops. The text's
        // own position does not depend on this.
        while (room() < need && (right || centre) && c0 > area.column0 &&
               isEmpty(c0 - 1, box.row0) && !mergeAt(c0 - 1, box.row0))
            --c0;
        while (room() < need && !right && c1 < area.column1 && isEmpty(c1 + 1, box.row0) &&
               !mergeAt(c1 + 1, box.row0))
            ++c1;
        clip =
            QRectF(QPointF(columnLeft(c0), rect.top()), QPointF(columnLeft(c1 + 1), rect.bottom()));
    }

    double total = 0;
    for (const FlowLine& line : flow)
        total += line.ascent + line.descent;
    // Bottom alignment is the default, half a point above the edge. The block's height leaves out
    // line gaps. Text taller than its cell then starts above the cell's top.
    double y = rect.bottom() - total - 0.5;
    if (style.vertical == u"top"_s)
        y = rect.top() + 0.5;
    else if (style.vertical == u"center"_s || style.vertical == u"justify"_s ||
             style.vertical == u"distributed"_s)
        y = rect.top() + (rect.height() - total) / 2;
    for (const FlowLine& line : flow) {
        double x = rect.left() + textInset;
        if (horizontal == u"right"_s)
            x = rect.right() - textInset - line.width;
        else if (horizontal == u"center"_s || horizontal == u"centerContinuous"_s)
            x = rect.left() + (rect.width() - line.width) / 2;
        for (const FlowLine::Item& item : line.items) {
            if (!item.text.trimmed().isEmpty())
                page.texts.push_back(
                    {QPointF(x + item.x, y + line.ascent), item.text, style.font, clip});
        }
        y += line.ascent + line.descent;
    }
}

void SheetLayout::drawBorder(Page& page, const SheetBorder& border, QPointF from,
                             QPointF to) const {
    if (border.width > 0)
        page.lines.push_back({QLineF(from, to), border.width, border.style, border.color});
}

} // namespace

// A new SheetLayout is made for each workbook, because run() gives its pages away and the object
// keeps state from the workbook it read.
Result<Pages> layOutWorkbook(const ooxml::Package& package, const QString& path) {
    SheetLayout layout(package, path);
    return layout.run();
}

} // namespace kvitor::render

/*
 * Loads a spreadsheet package into XML trees, lets text and pictures be put into its active sheet,
 * and writes the result out as a new package. Loading resolves the workbook, its relationships,
 * sheets, shared strings and styles in turn, then numbers rows and cells so that lookups can rely
 * on ascending addresses. Cell edits change a sheet's tree and set its changed flag, while picture
 * parts and relationships go straight into the held package. Saving serializes the workbook and
 * the changed trees into a copy of that package, so the object can be edited and saved again. Cell
 * reads, cell writes and named cells all work on the sheet chosen by m_active.
 */
#include "ooxml/workbook.h"

#include "ooxml/drawing.h"
#include "ooxml/namespaces.h"
#include "ooxml/packageparts.h"
#include "ooxml/xml.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

// The grid limits of an .xlsx sheet; column 16384 is XFD. parseCellAddress() tests them after each
// character, which also keeps its int arithmetic far from overflow.
constexpr int maxColumn = 16384;
constexpr int maxRow = 1048576;

// Relationship types are compared by their ending because the part before it differs between the
// transitional and strict forms of the format. The length test has to come first, or text + a - b
// would point before the text.
bool endsWith(const char* text, const char* suffix) {
    const size_t a = std::strlen(text);
    const size_t b = std::strlen(suffix);
    return a >= b && std::strcmp(text + a - b, suffix) == 0;
}

// Decodes the _xHHHH_ escapes of an OOXML string.
QString decodeEscapes(const QString& text) {
    // Most strings hold no escape, so they are returned without building a copy character by
    // character.
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so its closing underscore sits at i + 6 and must
        // still be inside the text.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' &&
            text.at(i + 6) == u'_') {
            bool ok = false;
            // The four digits are one UTF-16 unit: "_x000D_" gives 0x000D, a carriage return. If
            // they are not hexadecimal, the underscore is copied as it stands and the scan goes on
            // with the next character.
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                // Together with the loop's own increment this skips all seven characters. A
                // decoded underscore is therefore not read again as the start of another escape.
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}

// Escapes what an OOXML string cannot hold as it is: control characters, and a literal
// "_x" that would read as an escape.
QString encodeEscapes(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // Tab and line feed are the control characters that stay as they are; the others become
        // escapes, character 11 for one turning into "_x000B_".
        const bool control = ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n';
        // Only the underscore is escaped, which is enough to break the pattern: the literal
        // "_x000D_" is written as "_x005F_x000D_", and decodeEscapes() turns that back into
        // "_x000D_". The four characters between are not checked for being digits, so some
        // harmless text is escaped too and still reads back the same.
        const bool looksEscaped =
            ch == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_';
        if (control || looksEscaped || ch.unicode() == 0xFFFE || ch.unicode() == 0xFFFF)
            out.append(u"_x%1_"_s.arg(static_cast<uint>(ch.unicode()), 4, 16, QChar(u'0'))
                           .toUpper()
                           .replace(u"_X"_s, u"_x"_s));
        else
            out.append(ch);
    }
    return out;
}

// The text of a string item (<si> or <is>): its plain text or its runs, without phonetic runs.
QString stringItemText(const pugi::xml_node& item, const std::string& prefix) {
    QString out;
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.name() == prefix + "t") {
            out.append(QString::fromUtf8(child.text().get()));
        } else if (child.name() == prefix + "r") {
            out.append(QString::fromUtf8(child.child((prefix + "t").c_str()).text().get()));
        }
    }
    return decodeEscapes(out);
}

// Gives the root element's prefix with its colon, "x:" for "x:worksheet", or an empty string when
// the root has none. Callers put it before local names, so documents with and without a prefix
// take the same path. It has to be taken from each document's own root, since parts of one package
// may differ.
std::string mainPrefix(const pugi::xml_node& root) {
    const char* name = root.name();
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, static_cast<size_t>(colon - name + 1)) : std::string();
}

// The child elements of `node` named `name`, collected so that no name outlives its string.
std::vector<pugi::xml_node> childrenNamed(const pugi::xml_node& node, const std::string& name) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child = node.child(name.c_str()); child;
         child = child.next_sibling(name.c_str()))
        out.push_back(child);
    return out;
}

// The fallback stands for a missing attribute only. A value that is present but not a number reads
// as 0, which the callers' range and order checks then deal with.
int attributeInt(const pugi::xml_node& node, const char* name, int fallback) {
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? attribute.as_int(fallback) : fallback;
}

} // namespace

// Reads letters as a base 26 number with digits 1 to 26, then the decimal row. "AB12" gives column
// 1 * 26 + 2 = 28 and row 12. Lower case letters are accepted; dollar signs, ranges and
// surrounding spaces are not, so definedCell() strips what it needs to beforehand.
Result<CellAddress> parseCellAddress(const QString& address) {
    const Error bad{u"Неверный адрес ячейки: «%1»."_s.arg(address)};
    CellAddress out;
    qsizetype i = 0;
    while (i < address.size() && address.at(i).isLetter()) {
        const char16_t ch = address.at(i).toUpper().unicode();
        // isLetter() also lets through letters of other alphabets, such as a Cyrillic А that looks
        // Latin; they are refused here.
        if (ch < u'A' || ch > u'Z')
            return bad;
        out.column = out.column * 26 + (ch - u'A' + 1);
        if (out.column > maxColumn)
            return bad;
        ++i;
    }
    // There must be at least one letter and one digit, and the row may not start with zero, so
    // both "A0" and "A01" fail. The size test stands before at(i), which must not be called past
    // the end.
    if (i == 0 || i == address.size() || address.at(i) == u'0')
        return bad;
    for (; i < address.size(); ++i) {
        const char16_t ch = address.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            return bad;
        out.row = out.row * 10 + (ch - u'0');
        if (out.row > maxRow)
            return bad;
    }
    return out;
}

// The inverse of parseCellAddress(). Column digits run from 1 to 26 with no zero, hence the column
// - 1 in both steps: 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB". Column 26 gives
// "Z" and stops, as 25 / 26 is 0.
std::string formatCellAddress(CellAddress address) {
    std::string letters;
    for (int column = address.column; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(address.row);
}

// The steps depend on each other. The workbook part must be known before its relationships can be
// read, those name the parts of the sheets, strings and styles, and numbering needs the sheets
// parsed. The first failure ends the load, and the half-built workbook is dropped with its
// pointer.
Result<std::unique_ptr<Workbook>> Workbook::load(Package package) {
    std::unique_ptr<Workbook> book(new Workbook);
    book->m_package = std::move(package);
    if (Status found = book->findWorkbookPart(); !found)
        return Error{found.error()};
    Result<WorkbookParts> parts = book->readWorkbookRelationships();
    if (!parts)
        return Error{parts.error()};
    if (Status read = book->readSheets(parts->targets); !read)
        return Error{read.error()};
    if (Status read = book->readSharedStrings(parts->sharedStrings); !read)
        return Error{read.error()};
    if (Status styles = book->loadStyles(); !styles)
        return Error{styles.error()};
    Result<bool> formulas = book->numberRowsAndCells();
    if (!formulas)
        return Error{formulas.error()};
    // Only a workbook with formulas has lost stored results in numberRowsAndCells(), so only then
    // must the application be told to compute them again.
    if (formulas.value())
        book->recalculateOnLoad(parts->calcChain);
    return book;
}

// Follows the package's root relationships to the main part instead of assuming its usual path,
// then parses it into m_workbook and keeps its name in m_workbookPart. The later steps resolve
// their targets against that name.
Status Workbook::findWorkbookPart() {
    pugi::xml_document rootRels;
    const QByteArray* rootRelsBytes = m_package.part("_rels/.rels");
    if (!rootRelsBytes)
        return Error{u"в нём нет связей пакета (_rels/.rels)"_s};
    if (Status parsed = parseXml(rootRels, *rootRelsBytes, u"_rels/.rels"_s); !parsed)
        return parsed;
    for (const pugi::xml_node& rel : rootRels.document_element().children("Relationship")) {
        if (endsWith(rel.attribute("Type").value(), "/officeDocument")) {
            m_workbookPart = resolveTarget("", rel.attribute("Target").value());
            break;
        }
    }
    const QByteArray* workbookBytes = m_package.part(m_workbookPart);
    if (m_workbookPart.empty() || !workbookBytes)
        return Error{u"в нём нет книги (xl/workbook.xml)"_s};
    if (Status parsed =
            parseXml(m_workbook, *workbookBytes, QString::fromStdString(m_workbookPart));
        !parsed)
        return parsed;
    // A package of another kind, such as a text document, also has an officeDocument relationship,
    // so the root element decides. Comparing only the ending allows for a prefix.
    if (!std::string_view(m_workbook.document_element().name()).ends_with("workbook"))
        return Error{u"в нём нет книги (xl/workbook.xml)"_s};
    return {};
}

// Maps each relationship id to its resolved part name, for readSheets() to look up. The shared
// strings and calculation chain are needed only during loading and go back to the caller; the
// styles part is kept in m_stylesPart because save() writes to it later.
Result<Workbook::WorkbookParts> Workbook::readWorkbookRelationships() {
    pugi::xml_document rels;
    const std::string relsPart = relationshipsOf(m_workbookPart);
    const QByteArray* relsBytes = m_package.part(relsPart);
    if (!relsBytes)
        return Error{u"в нём нет связей книги (%1)"_s.arg(QString::fromStdString(relsPart))};
    if (Status parsed = parseXml(rels, *relsBytes, QString::fromStdString(relsPart)); !parsed)
        return Error{parsed.error()};
    WorkbookParts parts;
    for (const pugi::xml_node& rel : rels.document_element().children("Relationship")) {
        const std::string target = resolveTarget(m_workbookPart, rel.attribute("Target").value());
        const char* type = rel.attribute("Type").value();
        parts.targets[rel.attribute("Id").value()] = target;
        if (endsWith(type, "/sharedStrings"))
            parts.sharedStrings = target;
        else if (endsWith(type, "/styles"))
            m_stylesPart = target;
        else if (endsWith(type, "/calcChain"))
            parts.calcChain = target;
    }
    return parts;
}

// Parses every sheet listed in the workbook, hidden ones included, and fails if any of them cannot
// be found or read. m_sheets thus has one entry for each sheet element in the same order; save()
// and the localSheetId test in definedCell() match the two by position.
Status Workbook::readSheets(const std::map<std::string, std::string>& targets) {
    pugi::xml_node workbookRoot = m_workbook.document_element();
    const std::string w = mainPrefix(workbookRoot);
    const Names r(workbookRoot, relationshipsNamespace);
    const std::string idName = r("id");
    for (const pugi::xml_node& sheetNode :
         childrenNamed(workbookRoot.child((w + "sheets").c_str()), w + "sheet")) {
        Sheet sheet;
        sheet.name = QString::fromUtf8(sheetNode.attribute("name").value());
        const auto target = targets.find(sheetNode.attribute(idName.c_str()).value());
        if (target == targets.end())
            return Error{u"у листа «%1» нет части с его ячейками"_s.arg(sheet.name)};
        sheet.part = target->second;
        const std::string_view state = sheetNode.attribute("state").value();
        sheet.hidden = state == "hidden" || state == "veryHidden";
        const QByteArray* sheetBytes = m_package.part(sheet.part);
        if (!sheetBytes)
            return Error{
                u"нет части «%1» листа «%2»"_s.arg(QString::fromStdString(sheet.part), sheet.name)};
        sheet.xml = std::make_unique<pugi::xml_document>();
        if (Status parsed = parseXml(*sheet.xml, *sheetBytes, QString::fromStdString(sheet.part));
            !parsed)
            return parsed;
        m_sheets.push_back(std::move(sheet));
    }
    if (m_sheets.empty())
        return Error{u"в книге нет ни одного листа"_s};

    // activeTab is a zero-based position among the sheets. An index out of range falls back to the
    // first sheet, so m_active is a valid index from here on, and other methods use it without a
    // test.
    const int activeTab = attributeInt(
        workbookRoot.child((w + "bookViews").c_str()).child((w + "workbookView").c_str()),
        "activeTab", 0);
    m_active = activeTab >= 0 && static_cast<size_t>(activeTab) < m_sheets.size()
                   ? static_cast<size_t>(activeTab)
                   : 0;
    return {};
}

// Strings are kept in document order because a cell refers to one by its zero-based position. A
// workbook without the part is valid and leaves the list empty. The list serves reading only:
// setCellText() writes inline strings and does not add to it.
Status Workbook::readSharedStrings(const std::string& part) {
    if (part.empty())
        return {};
    const QByteArray* bytes = m_package.part(part);
    if (!bytes)
        return Error{u"нет части общих строк «%1»"_s.arg(QString::fromStdString(part))};
    pugi::xml_document strings;
    if (Status parsed = parseXml(strings, *bytes, QString::fromStdString(part)); !parsed)
        return parsed;
    const pugi::xml_node root = strings.document_element();
    const std::string prefix = mainPrefix(root);
    for (const pugi::xml_node& item : childrenNamed(root, prefix + "si"))
        m_sharedStrings.push_back(stringItemText(item, prefix));
    return {};
}

// Returns whether a formula was met on any sheet. Afterwards row numbers and the columns within a
// row are strictly ascending and each cell has a parsable address; findCell() and cellForWriting()
// rely on this when they stop early or insert before a neighbour.
Result<bool> Workbook::numberRowsAndCells() {
    // Give every row and cell its explicit number, and drop the stored results of formulas.
    bool anyFormula = false;
    for (Sheet& sheet : m_sheets) {
        const pugi::xml_node root = sheet.xml->document_element();
        const std::string p = mainPrefix(root);
        pugi::xml_node sheetData = root.child((p + "sheetData").c_str());
        if (!sheetData)
            return Error{u"на листе «%1» нет данных ячеек (sheetData)"_s.arg(sheet.name)};
        int lastRow = 0;
        for (pugi::xml_node row : childrenNamed(sheetData, p + "row")) {
            // A row without a number follows the one before it: rows marked 3, none, none become
            // 3, 4 and 5. A repeated or smaller number is refused, as is one past the grid.
            int rowNumber = attributeInt(row, "r", lastRow + 1);
            if (rowNumber <= lastRow || rowNumber > maxRow)
                return Error{u"на листе «%1» строки идут не по порядку"_s.arg(sheet.name)};
            // Adding missing numbers does not mark the sheet as changed. They say only what the
            // position already implied, so a sheet with no other change keeps its original bytes
            // when saved.
            if (!row.attribute("r"))
                row.append_attribute("r") = rowNumber;
            lastRow = rowNumber;
            int lastColumn = 0;
            for (pugi::xml_node cell : childrenNamed(row, p + "c")) {
                const pugi::xml_attribute ref = cell.attribute("r");
                // A cell without an address takes the column after the previous one, so a bare
                // cell after "B2" becomes "C2". An address that is present must also name the row
                // it stands in.
                int column = lastColumn + 1;
                if (ref) {
                    Result<CellAddress> address = parseCellAddress(QString::fromUtf8(ref.value()));
                    if (!address || address->row != rowNumber)
                        return Error{u"на листе «%1» неверный адрес ячейки «%2»"_s.arg(
                            sheet.name, QString::fromUtf8(ref.value()))};
                    column = address->column;
                } else {
                    cell.append_attribute("r") = formatCellAddress({column, rowNumber}).c_str();
                }
                if (column <= lastColumn)
                    return Error{u"на листе «%1» ячейки идут не по порядку"_s.arg(sheet.name)};
                lastColumn = column;
                // The type attribute describes the stored result and has to go with it: with "s"
                // left on an empty value, cellText() would report a missing shared string, and
                // with "b" it would read FALSE. A formula cell now reads as empty text.
                if (cell.child((p + "f").c_str())) {
                    cell.remove_child((p + "v").c_str());
                    cell.remove_attribute("t");
                    sheet.changed = true;
                    anyFormula = true;
                }
            }
        }
    }
    return anyFormula;
}

// Asks the application to compute all formulas when it opens the saved file, replacing the results
// dropped in numberRowsAndCells(). An existing setting is overwritten whatever its value.
void Workbook::recalculateOnLoad(const std::string& calcChainPart) {
    pugi::xml_node workbookRoot = m_workbook.document_element();
    const std::string w = mainPrefix(workbookRoot);
    pugi::xml_node calcPr = workbookRoot.child((w + "calcPr").c_str());
    if (!calcPr) {
        // calcPr follows definedNames, sheets and the other leading elements.
        pugi::xml_node after = workbookRoot.child((w + "definedNames").c_str());
        // The sheets element is sure to exist here, since readSheets() fails when it finds no
        // sheet, so there is always a node to insert after.
        if (!after)
            after = workbookRoot.child((w + "sheets").c_str());
        calcPr = workbookRoot.insert_child_after((w + "calcPr").c_str(), after);
    }
    if (!calcPr.attribute("fullCalcOnLoad"))
        calcPr.append_attribute("fullCalcOnLoad");
    calcPr.attribute("fullCalcOnLoad") = "1";
    // The calculation chain would no longer match once formula cells are written over.
    if (!calcChainPart.empty())
        dropPart(m_package, m_workbookPart, calcChainPart);
}

// Must run after readWorkbookRelationships(), which fills m_stylesPart. An empty name means the
// workbook has no style sheet and one is made; a name whose part is missing is an error.
Status Workbook::loadStyles() {
    if (!m_stylesPart.empty()) {
        const QByteArray* bytes = m_package.part(m_stylesPart);
        if (!bytes)
            return Error{u"нет части стилей «%1»"_s.arg(QString::fromStdString(m_stylesPart))};
        return parseXml(m_styles, *bytes, QString::fromStdString(m_stylesPart));
    }
    // A workbook without styles gets the smallest style sheet that can carry quotePrefix.
    m_stylesPart = folderOf(m_workbookPart) + "styles.xml";
    // The cellXfs list starts with one plain format, so style 0, which cells without a style use,
    // exists for quotedStyle() to copy.
    const QByteArray minimal =
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                   "<styleSheet xmlns=\"") +
        spreadsheetNamespace +
        "\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\"/></cellXfs>"
        "</styleSheet>";
    if (Status parsed = parseXml(m_styles, minimal, u"styles"_s); !parsed)
        return parsed;
    // The new style sheet lives only in the tree so far. This flag makes save() write the part
    // that the relationship below already points to.
    m_stylesChanged = true;

    if (Result<std::string> id =
            addRelationship(m_package, m_workbookPart, stylesRelationshipType, m_stylesPart);
        !id)
        return Error{id.error()};
    // A package without a list of content types is left without one.
    if (m_package.contains("[Content_Types].xml"))
        return addOverrideContentType(m_package, m_stylesPart, stylesContentType);
    return {};
}

QStringList Workbook::sheetNames() const {
    QStringList out;
    for (const Sheet& sheet : m_sheets)
        out.append(sheet.name);
    return out;
}

// Sheet names are compared without regard to case. On a hidden or unknown sheet the call fails and
// the previously active sheet stays active.
Status Workbook::activate(const QString& name) {
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            if (m_sheets[i].hidden)
                return Error{u"Лист «%1» книги скрыт."_s.arg(name)};
            m_active = i;
            return {};
        }
    }
    return Error{u"В книге нет листа «%1»."_s.arg(name)};
}

QString Workbook::activeSheetName() const {
    return m_sheets[m_active].name;
}

// Gives an empty node when the sheet has no such cell, and creates nothing. Rows ascend, so the
// search ends at the first row number above the wanted one.
pugi::xml_node Workbook::findCell(const Sheet& sheet, CellAddress address) const {
    const pugi::xml_node root = sheet.xml->document_element();
    const std::string p = mainPrefix(root);
    for (const pugi::xml_node& row :
         childrenNamed(root.child((p + "sheetData").c_str()), p + "row")) {
        const int number = row.attribute("r").as_int();
        if (number < address.row)
            continue;
        if (number > address.row)
            break;
        const std::string ref = formatCellAddress(address);
        for (const pugi::xml_node& cell : childrenNamed(row, p + "c")) {
            if (ref == cell.attribute("r").value())
                return cell;
        }
        break;
    }
    return {};
}

// How the stored value is read depends on the cell's type attribute. A cell that does not exist is
// an empty text, not an error.
Result<QString> Workbook::cellText(const QString& address) const {
    Result<CellAddress> parsed = parseCellAddress(address);
    if (!parsed)
        return Error{parsed.error()};
    const Sheet& sheet = m_sheets[m_active];
    const pugi::xml_node cell = findCell(sheet, parsed.value());
    if (!cell)
        return QString();
    const std::string p = mainPrefix(sheet.xml->document_element());
    const std::string_view type = cell.attribute("t").value();
    const QString value = QString::fromUtf8(cell.child((p + "v").c_str()).text().get());
    // The value is an index into the shared strings, not text. An empty, non-numeric or out of
    // range index is reported, so the access below stays within the list.
    if (type == "s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        if (!ok || index < 0 || index >= static_cast<qsizetype>(m_sharedStrings.size()))
            return Error{u"Ячейка %1 листа «%2» ссылается на несуществующую строку."_s.arg(
                address, sheet.name)};
        return m_sharedStrings[static_cast<size_t>(index)];
    }
    if (type == "inlineStr")
        return stringItemText(cell.child((p + "is").c_str()), p);
    if (type == "str")
        return decodeEscapes(value);
    if (type == "b")
        return value == u"1" ? u"TRUE"_s : u"FALSE"_s;
    // Numbers come back as stored in the file, without the cell's number format: a date is its
    // serial number. Error values come back as their text.
    return value;
}

// Finds the cell or creates it, with its row if needed, at the place that keeps rows and columns
// ascending. Writing C5 between rows 4 and 7 inserts row 5 before row 7; with no later row it is
// appended. Existing cells are returned untouched, so their style survives.
pugi::xml_node Workbook::cellForWriting(Sheet& sheet, CellAddress address) {
    pugi::xml_node root = sheet.xml->document_element();
    const std::string p = mainPrefix(root);
    pugi::xml_node sheetData = root.child((p + "sheetData").c_str());
    pugi::xml_node row;
    pugi::xml_node rowAfter;
    for (pugi::xml_node candidate : childrenNamed(sheetData, p + "row")) {
        const int number = candidate.attribute("r").as_int();
        if (number == address.row) {
            row = candidate;
            break;
        }
        if (number > address.row) {
            rowAfter = candidate;
            break;
        }
    }
    if (!row) {
        row = rowAfter ? sheetData.insert_child_before((p + "row").c_str(), rowAfter)
                       : sheetData.append_child((p + "row").c_str());
        row.append_attribute("r") = address.row;
    }

    const std::string ref = formatCellAddress(address);
    pugi::xml_node cellAfter;
    for (pugi::xml_node candidate : childrenNamed(row, p + "c")) {
        Result<CellAddress> existing =
            parseCellAddress(QString::fromUtf8(candidate.attribute("r").value()));
        // The address is used without a check because numberRowsAndCells() has parsed or written
        // that of every loaded cell, and cells created here get theirs below.
        if (existing->column == address.column)
            return candidate;
        if (existing->column > address.column) {
            cellAfter = candidate;
            break;
        }
    }
    pugi::xml_node cell;
    if (cellAfter) {
        cell = row.insert_child_before((p + "c").c_str(), cellAfter);
    } else if (pugi::xml_node extension = row.child((p + "extLst").c_str())) {
        // The extension list must stay the last child of a row, so a cell that would be appended
        // goes before it.
        cell = row.insert_child_before((p + "c").c_str(), extension);
    } else {
        cell = row.append_child((p + "c").c_str());
    }
    cell.append_attribute("r") = ref.c_str();
    // A new cell takes the style of its row, or else of its column, as a typed entry would.
    int style = -1;
    if (row.attribute("customFormat").as_bool())
        style = row.attribute("s").as_int(-1);
    // Columns are consulted only when the row sets no style. A row with customFormat and style 0
    // counts as having one, so the column's style does not replace it.
    if (style < 0) {
        for (const pugi::xml_node& column :
             childrenNamed(root.child((p + "cols").c_str()), p + "col")) {
            if (column.attribute("min").as_int() <= address.column &&
                address.column <= column.attribute("max").as_int()) {
                style = column.attribute("style").as_int(-1);
                break;
            }
        }
    }
    // Style 0 is what a cell without the attribute has, so it is not written.
    if (style > 0)
        cell.append_attribute("s") = style;
    // spans is an optional hint giving the columns the row covers. The new cell may lie outside
    // it, and leaving it out is allowed.
    row.remove_attribute("spans");
    return cell;
}

// Gives the index of a format equal to `style` but with quotePrefix set, adding one if needed. The
// shared format itself is not altered, since other cells may use it. With five formats and style 2
// unquoted, the copy becomes index 5 and count becomes 6. A format that is already quoted is its
// own answer.
unsigned Workbook::quotedStyle(unsigned style) {
    // Without this cache, each quoted write to cells of the same style would append another
    // identical format.
    if (const auto known = m_quotedStyles.find(style); known != m_quotedStyles.end())
        return known->second;
    pugi::xml_node root = m_styles.document_element();
    const std::string p = mainPrefix(root);
    pugi::xml_node cellXfs = root.child((p + "cellXfs").c_str());
    if (!cellXfs) {
        cellXfs = root.append_child((p + "cellXfs").c_str());
        pugi::xml_node plain = cellXfs.append_child((p + "xf").c_str());
        plain.append_attribute("numFmtId") = 0;
        plain.append_attribute("fontId") = 0;
        plain.append_attribute("fillId") = 0;
        plain.append_attribute("borderId") = 0;
    }
    std::vector<pugi::xml_node> formats;
    for (pugi::xml_node xf : childrenNamed(cellXfs, p + "xf"))
        formats.push_back(xf);
    // A style index beyond the list is treated as format 0.
    const pugi::xml_node original = style < formats.size() ? formats[style] : formats.front();
    unsigned result = style < formats.size() ? style : 0;
    if (!original.attribute("quotePrefix").as_bool()) {
        pugi::xml_node copy = cellXfs.append_copy(original);
        if (!copy.attribute("quotePrefix"))
            copy.append_attribute("quotePrefix");
        copy.attribute("quotePrefix") = "1";
        // The formats were collected before the copy was appended, so their number is the copy's
        // zero-based index.
        result = static_cast<unsigned>(formats.size());
        if (!cellXfs.attribute("count"))
            cellXfs.append_attribute("count");
        cellXfs.attribute("count") = result + 1;
        m_stylesChanged = true;
    }
    m_quotedStyles[style] = result;
    return result;
}

// Replaces a cell's content with text, removing any formula and value while keeping its style. The
// address is parsed before the sheet is touched, so a bad one changes nothing.
Status Workbook::setCellText(const QString& address, const QString& text) {
    Result<CellAddress> parsed = parseCellAddress(address);
    if (!parsed)
        return Error{parsed.error()};
    // A leading apostrophe marks the entry as text, as when typing into a sheet. It is not stored
    // but turned into the quotePrefix style: "'007" is stored as "007". Only the first one is
    // taken off.
    const bool quoted = text.startsWith(u'\'');
    QString value = quoted ? text.mid(1) : text;
    // The pair must be replaced before the lone CR. In the other order "a\r\nb" would become
    // "a\n\nb", with an empty line between.
    value.replace(u"\r\n"_s, u"\n"_s);
    value.replace(u'\r', u'\n');

    Sheet& sheet = m_sheets[m_active];
    const std::string p = mainPrefix(sheet.xml->document_element());
    pugi::xml_node cell = cellForWriting(sheet, parsed.value());
    cell.remove_child((p + "f").c_str());
    cell.remove_child((p + "v").c_str());
    cell.remove_child((p + "is").c_str());
    cell.remove_attribute("t");
    // cm and vm are indexes to metadata of the old formula or value and would not fit the new
    // text.
    cell.remove_attribute("cm");
    cell.remove_attribute("vm");
    sheet.changed = true;
    if (quoted) {
        const unsigned style = quotedStyle(cell.attribute("s").as_uint(0));
        if (!cell.attribute("s"))
            cell.append_attribute("s");
        cell.attribute("s") = style;
    } else if (value.isEmpty()) {
        // An empty text leaves an empty cell that keeps its style. A lone apostrophe does not come
        // here: it is written as an empty string with the quoted style.
        return {};
    }
    // An inline string keeps the text within the sheet, so the shared strings part and the indexes
    // into it stay valid without being rewritten.
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node extension = cell.child((p + "extLst").c_str());
    pugi::xml_node inlineString = extension
                                      ? cell.insert_child_before((p + "is").c_str(), extension)
                                      : cell.append_child((p + "is").c_str());
    pugi::xml_node textNode = inlineString.append_child((p + "t").c_str());
    // Without this, spaces at the start or end of the text may be lost when the file is read.
    textNode.append_attribute("xml:space") = "preserve";
    textNode.text().set(encodeEscapes(value).toStdString().c_str());
    return {};
}

// Resolves a defined name to a cell on the active sheet. It gives nothing if the name is unknown,
// belongs to another sheet's scope, or refers to another sheet or to something other than a cell.
// For a range the first corner counts.
std::optional<CellAddress> Workbook::definedCell(const QString& name) const {
    const pugi::xml_node root = m_workbook.document_element();
    const std::string w = mainPrefix(root);
    for (const pugi::xml_node& defined :
         childrenNamed(root.child((w + "definedNames").c_str()), w + "definedName")) {
        if (QString::fromUtf8(defined.attribute("name").value())
                .compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // localSheetId limits a name to one sheet, given by its position in the workbook, which is
        // also how m_active counts. A name without it holds for the whole workbook.
        const pugi::xml_attribute local = defined.attribute("localSheetId");
        if (local && local.as_uint() != m_active)
            continue;
        // "lic!$A$8", "'my sheet'!$A$8:$B$9".
        const QString reference = QString::fromUtf8(defined.text().get()).trimmed();
        // The last exclamation mark separates sheet and address, since a quoted sheet name may
        // contain one itself. A reference without a sheet name is not resolved.
        const qsizetype bang = reference.lastIndexOf(u'!');
        if (bang <= 0)
            return std::nullopt;
        QString sheet = reference.left(bang);
        // Quotes around a sheet name are removed and doubled ones inside made single, so
        // "'it''s'!$B$2" names the sheet "it's".
        if (sheet.size() >= 2 && sheet.startsWith(u'\'') && sheet.endsWith(u'\''))
            sheet = sheet.mid(1, sheet.size() - 2).replace(u"''"_s, u"'"_s);
        if (sheet.compare(m_sheets[m_active].name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        // "$A$8:$B$9" is cut at the colon and loses its dollar signs, leaving "A8" for
        // parseCellAddress().
        const QString address = reference.mid(bang + 1).section(u':', 0, 0).remove(u'$');
        const Result<CellAddress> cell = parseCellAddress(address);
        if (!cell)
            return std::nullopt;
        return cell.value();
    }
    return std::nullopt;
}

// Gives the sheet's drawing as a tree of its own, parsed from its part or newly made. The package
// is not changed here: the caller stores the tree under drawing.part and, when isNew is set, links
// it to the sheet with attachDrawing().
Result<Workbook::SheetDrawing> Workbook::openDrawing(const Sheet& sheet) const {
    const pugi::xml_node sheetRoot = sheet.xml->document_element();
    const std::string p = mainPrefix(sheetRoot);
    const std::string r = Names(sheetRoot, relationshipsNamespace)("");
    SheetDrawing drawing;
    drawing.xml = std::make_unique<pugi::xml_document>();
    if (const pugi::xml_node existing = sheetRoot.child((p + "drawing").c_str())) {
        const std::string id = existing.attribute((r.empty() ? "r:id" : r + "id").c_str()).value();
        // An id that cannot be resolved gives an empty name, which is reported like a missing
        // part; a second drawing is not started beside it.
        drawing.part = relationshipTarget(m_package, sheet.part, id);
        const QByteArray* bytes = drawing.part.empty() ? nullptr : m_package.part(drawing.part);
        if (!bytes)
            return Error{u"у листа «%1» нет части с его рисунками"_s.arg(sheet.name)};
        if (Status parsed = parseXml(*drawing.xml, *bytes, QString::fromStdString(drawing.part));
            !parsed)
            return Error{parsed.error()};
        return drawing;
    }
    drawing.isNew = true;
    drawing.part = unusedPartName(m_package, "xl/drawings/drawing", ".xml");
    pugi::xml_node declaration = drawing.xml->append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    pugi::xml_node root = drawing.xml->append_child("xdr:wsDr");
    root.append_attribute("xmlns:xdr") = sheetDrawingNamespace;
    root.append_attribute("xmlns:a") = drawingNamespace;
    return drawing;
}

namespace {

// A one-cell anchor holding the picture at its size, its top left corner
// sheetPictureInsetMm inside that of the cell.
void appendAnchor(pugi::xml_node drawingRoot, CellAddress cell, const std::string& imageId,
                  const QString& name, const Picture& picture) {
    // An existing drawing may use another prefix than the "xdr:" given to new ones, so it is
    // looked up from the namespace.
    const std::string x = Names(drawingRoot, sheetDrawingNamespace)("");
    // Takes an id above all those in the drawing, at any depth, so that ids stay unique: with 2
    // and 5 present the picture gets 6, and in an empty drawing 1.
    unsigned id = 1;
    for (pugi::xml_node node = drawingRoot; node; node = nextInside(node, drawingRoot)) {
        if (std::string_view(node.name()).ends_with("cNvPr"))
            id = std::max(id, node.attribute("id").as_uint() + 1);
    }
    // The anchor's children are appended in the order the schema requires: from, ext, the picture,
    // clientData.
    pugi::xml_node anchor = drawingRoot.append_child((x + "oneCellAnchor").c_str());
    pugi::xml_node from = anchor.append_child((x + "from").c_str());
    const long long inset = emuOf(sheetPictureInsetMm);
    // Anchors count columns and rows from zero while CellAddress counts from one, so C4 is written
    // as column 2, row 3.
    from.append_child((x + "col").c_str()).text().set(cell.column - 1);
    from.append_child((x + "colOff").c_str()).text().set(inset);
    from.append_child((x + "row").c_str()).text().set(cell.row - 1);
    from.append_child((x + "rowOff").c_str()).text().set(inset);
    pugi::xml_node ext = anchor.append_child((x + "ext").c_str());
    ext.append_attribute("cx") = std::to_string(emuOf(picture.widthMm)).c_str();
    ext.append_attribute("cy") = std::to_string(emuOf(picture.heightMm)).c_str();
    appendPictureElement(anchor, x, id, name, imageId, picture);
    anchor.append_child((x + "clientData").c_str());
}

} // namespace

// Links a new drawing part to the sheet: a relationship from the sheet, a content type for the
// part, and a drawing element carrying the relationship's id. It is meant for a sheet without a
// drawing element, as a worksheet may have only one.
Status Workbook::attachDrawing(Sheet& sheet, const std::string& drawingPart) {
    Result<std::string> drawingId =
        addRelationship(m_package, sheet.part, drawingRelationshipType, drawingPart);
    if (!drawingId)
        return Error{drawingId.error()};
    if (Status typed = addOverrideContentType(m_package, drawingPart, drawingContentType); !typed)
        return typed;
    pugi::xml_node sheetRoot = sheet.xml->document_element();
    const std::string p = mainPrefix(sheetRoot);
    const std::string r = Names(sheetRoot, relationshipsNamespace)("");
    // The drawing element stands before these in a worksheet.
    static const char* const later[] = {"legacyDrawing",   "legacyDrawingHF", "drawingHF",
                                        "picture",         "oleObjects",      "controls",
                                        "webPublishItems", "tableParts",      "extLst"};
    pugi::xml_node before;
    // Stops at the first child that belongs after the drawing element. If there is none, the
    // element is appended at the end.
    for (pugi::xml_node child = sheetRoot.first_child(); child && !before;
         child = child.next_sibling()) {
        for (const char* local : later) {
            if (p + local == child.name())
                before = child;
        }
    }
    pugi::xml_node element = before ? sheetRoot.insert_child_before((p + "drawing").c_str(), before)
                                    : sheetRoot.append_child((p + "drawing").c_str());
    // When the root declares no prefix for the relationships namespace, the element declares one
    // itself. openDrawing() looks for "r:id" in that same case.
    if (r.empty()) {
        element.append_attribute("xmlns:r") = relationshipsNamespace;
        element.append_attribute("r:id") = drawingId.value().c_str();
    } else {
        element.append_attribute((r + "id").c_str()) = drawingId.value().c_str();
    }
    sheet.changed = true;
    return {};
}

// Places the picture at the cell that the defined name refers to on the active sheet. The name is
// resolved before anything is written, so NoSuchMark leaves the workbook as it was.
Result<PictureOutcome> Workbook::insertPicture(const QString& name, const Picture& picture) {
    const std::optional<CellAddress> cell = definedCell(name);
    if (!cell)
        return PictureOutcome::NoSuchMark;
    Sheet& sheet = m_sheets[m_active];
    Result<SheetDrawing> drawing = openDrawing(sheet);
    if (!drawing)
        return Error{drawing.error()};

    const std::string media = unusedPartName(m_package, "xl/media/kvitor-picture", ".png");
    // The picture's relationship belongs to the drawing part, not to the sheet, because the anchor
    // inside the drawing is what refers to it.
    Result<std::string> imageId =
        addRelationship(m_package, drawing->part, imageRelationshipType, media);
    if (!imageId)
        return Error{imageId.error()};
    if (Status typed = ensureDefaultContentType(m_package, "png", pngContentType); !typed)
        return Error{typed.error()};
    m_package.setPart(media, picture.png);

    appendAnchor(drawing->xml->document_element(), cell.value(), imageId.value(), name, picture);
    // The drawing goes into the package at once, unlike a sheet's tree, which waits for save().
    // The next call reads this part again through openDrawing() and so adds to the pictures
    // already there.
    m_package.setPart(drawing->part, serializeXml(*drawing->xml));
    // Later pictures on the sheet find the drawing element made here, so attaching happens once
    // for a new drawing.
    if (drawing->isNew) {
        if (Status attached = attachDrawing(sheet, drawing->part); !attached)
            return Error{attached.error()};
    }
    return PictureOutcome::Inserted;
}

// Writes the workbook with the active sheet in front, hiding the other sheets when onlyActiveSheet
// is set. Hiding keeps those sheets in the file, so formulas that refer to them still work.
Status Workbook::save(const QString& path, bool onlyActiveSheet) {
    pugi::xml_node workbookRoot = m_workbook.document_element();
    const std::string w = mainPrefix(workbookRoot);
    size_t index = 0;
    for (pugi::xml_node sheetNode :
         childrenNamed(workbookRoot.child((w + "sheets").c_str()), w + "sheet")) {
        if (index >= m_sheets.size())
            break;
        const bool active = index == m_active;
        // Sheets that were hidden from the start keep their own state, which may be "veryHidden".
        if (onlyActiveSheet && !active && !m_sheets[index].hidden) {
            if (!sheetNode.attribute("state"))
                sheetNode.append_attribute("state");
            sheetNode.attribute("state") = "hidden";
        }
        // Only the active sheet's tab is selected, or the application would treat the
        // selected sheets as a group.
        Sheet& sheet = m_sheets[index];
        const std::string p = mainPrefix(sheet.xml->document_element());
        const pugi::xml_node views =
            sheet.xml->document_element().child((p + "sheetViews").c_str());
        for (pugi::xml_node view : childrenNamed(views, p + "sheetView")) {
            const bool selected = view.attribute("tabSelected").as_bool();
            // A missing tabSelected counts as not selected, so sheets that are already right are
            // not marked as changed and keep their original bytes.
            if (selected != active) {
                if (!view.attribute("tabSelected"))
                    view.append_attribute("tabSelected");
                view.attribute("tabSelected") = active ? "1" : "0";
                sheet.changed = true;
            }
        }
        ++index;
    }
    pugi::xml_node bookViews = workbookRoot.child((w + "bookViews").c_str());
    for (pugi::xml_node view : childrenNamed(bookViews, w + "workbookView")) {
        if (!view.attribute("activeTab"))
            view.append_attribute("activeTab");
        view.attribute("activeTab") = static_cast<unsigned>(m_active);
        // firstSheet names the leftmost tab shown in the tab bar. Without it the default applies,
        // and it cannot point to a sheet that is now hidden.
        view.remove_attribute("firstSheet");
    }

    // The trees are serialized into a copy, so m_package keeps the sheet parts as loaded and a
    // later save starts from the same base.
    Package out = m_package;
    out.setPart(m_workbookPart, serializeXml(m_workbook));
    for (const Sheet& sheet : m_sheets) {
        if (sheet.changed) {
            const QByteArray* old = m_package.part(sheet.part);
            out.setPart(sheet.part, serializeXml(*sheet.xml, old ? old->size() : 0));
        }
    }
    if (m_stylesChanged)
        out.setPart(m_stylesPart, serializeXml(m_styles));
    // The status is held back, not returned at once, because the sheet states below must be
    // restored even when writing fails.
    Status written = out.writeTo(path);

    // The hiding belongs to this copy only; the workbook in memory keeps its sheets visible.
    if (onlyActiveSheet) {
        index = 0;
        for (pugi::xml_node sheetNode :
             childrenNamed(workbookRoot.child((w + "sheets").c_str()), w + "sheet")) {
            // Sheets not hidden at load had no state or the default one, so removing the attribute
            // restores their meaning. Those hidden at load are left alone.
            if (index < m_sheets.size() && !m_sheets[index].hidden)
                sheetNode.remove_attribute("state");
            ++index;
        }
    }
    return written;
}

} // namespace kvitor::ooxml

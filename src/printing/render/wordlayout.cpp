/*
 * Turns the main part of a Word package into pages of positioned texts, images, fills and lines,
 * measured in points. run() reads the parts, takes the page set-up from the section and then walks
 * the body. Paragraphs and table rows are measured first and then placed at a cursor that moves
 * down the page and opens new ones. Formatting is built up in layers, from the document defaults
 * through chains of styles to direct properties. Refused content does not stop the walk: it is
 * noted in m_missing, and run() then returns an error instead of the pages.
 */
#include "printing/render/wordlayout.h"

#include "ooxml/namespaces.h"
#include "ooxml/package.h"
#include "ooxml/packageparts.h"
#include "ooxml/xml.h"
#include "printing/render/fonts.h"
#include "printing/render/refusal.h"
#include "printing/render/textflow.h"
#include "printing/render/xmlread.h"

#include <QPageSize>

#include <map>
#include <memory>
#include <optional>

namespace kvitor::render {

using namespace Qt::Literals::StringLiterals;

namespace {

// Word gives most lengths in twips, twenty to a point: a margin of 1440 becomes 72 points, one
// inch.
constexpr double pointsPerTwip = 1.0 / 20.0;
// Drawings are measured in EMU, 914400 to an inch, so an extent of 1828800 becomes 144 points.
constexpr double pointsPerEmu = 72.0 / 914400.0;

// A run's formatting. The values here hold until the document defaults, a style or the run sets
// others, since applyRun() changes just the properties it finds.
struct RunProps {
    FontSpec font{u"Times New Roman"_s, 10.0};
    bool hidden = false;
    bool caps = false;
};

enum class LineRule { Auto, Exact, AtLeast };

// A paragraph's formatting. Spacing and indents are in points, already converted from the file's
// twips.
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    double before = 0;
    double after = 0;
    // In 240ths of a line when the rule is Auto, but in twips for the other two rules. It is kept
    // as written, and lineHeight() converts it once the rule is settled.
    double line = 240;
    LineRule rule = LineRule::Auto;
    double indentLeft = 0;
    double indentRight = 0;
    // Added to the first line's left edge. It is negative for a hanging indent, which makes the
    // first line start to the left of the others.
    double firstLine = 0;
    QColor shading;
    RunProps run;  // the runs' formatting from the styles
    RunProps mark; // the paragraph mark's
};

struct Border {
    double width = 0; // none when 0
    Qt::PenStyle style = Qt::SolidLine;
    bool isDouble = false;
    QColor color = Qt::black;

    // Lets placeTable() recognise equal borders side by side and draw them as one line. A new
    // field takes part in the comparison by itself.
    bool operator==(const Border&) const = default;
};

struct Margins {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A paragraph laid out for a width: its lines, the pieces they show, and its height.
struct Paragraph {
    ParaProps props;
    // On the heap because the items in `lines` point into this vector. A Paragraph is moved into a
    // cell's content, and the cell is moved too, but the pieces stay where they are.
    std::unique_ptr<std::vector<Piece>> pieces;
    std::vector<FlowLine> lines;
    double width = 0;

    double lineHeight(const FlowLine& line) const {
        const double natural = line.ascent + line.descent;
        switch (props.rule) {
        case LineRule::Exact:
            return props.line * pointsPerTwip;
        case LineRule::AtLeast:
            return std::max(natural, props.line * pointsPerTwip);
        case LineRule::Auto:
            break;
        }
        return natural * props.line / 240.0;
    }
    // Distance from the line's top to its baseline. With Auto, extra spacing falls below the text.
    // With the other rules the descent stays at the bottom and the rest goes above: an exact
    // height of 20 points and a descent of 3 put the baseline at 17.
    double baselineIn(const FlowLine& line) const {
        if (props.rule == LineRule::Auto)
            return line.ascent;
        return lineHeight(line) - line.descent;
    }
    // Has to add up the same distances by which placeParagraph() moves down, because page breaks,
    // shading and the vertical position in a cell are worked out from it before anything is
    // placed.
    double height() const {
        double total = props.before + props.after;
        for (const FlowLine& line : lines)
            total += lineHeight(line);
        return total;
    }
};

// Where laid-out content goes: the page being filled and the area it may use.
struct Cursor {
    // Points into m_pages.pages, so it goes stale when that vector grows. newPage() sets it again
    // after adding a page.
    Page* page = nullptr;
    double y = 0;
};

// Holds the state for laying out one document. run() moves the pages out at the end, so an object
// serves for one call. The package is held by reference and must outlive the object.
class WordLayout {
public:
    WordLayout(const ooxml::Package& package, const QString& path)
        : m_package(package)
        , m_path(path) {}

    Result<Pages> run();

private:
    Status readParts();
    void readStyles();
    void readTheme();
    void readSection(const pugi::xml_node& sectPr);
    void newPage();

    void styleChain(const std::string& id, ParaProps* para, RunProps* run, int depth = 0) const;
    void applyRun(RunProps& run, const pugi::xml_node& rPr) const;
    void applyPara(ParaProps& para, const pugi::xml_node& pPr) const;
    ParaProps paragraphProps(const pugi::xml_node& p, const ParaProps& base) const;

    void body(const pugi::xml_node& container);
    Paragraph layOutParagraph(const pugi::xml_node& p, double width, const ParaProps& base);
    void collectPieces(const pugi::xml_node& node, const RunProps& base,
                       std::vector<Piece>& pieces);
    void runContent(const pugi::xml_node& r, const RunProps& props, std::vector<Piece>& pieces);
    void inlinePicture(const pugi::xml_node& drawing, const RunProps& props,
                       std::vector<Piece>& pieces);
    void placeParagraph(const Paragraph& paragraph, double x, double y, Page& page,
                        const QRectF& clip) const;
    void flowParagraph(const pugi::xml_node& p);
    void table(const pugi::xml_node& tbl);
    struct TableGrid;
    bool readTable(const pugi::xml_node& tbl, TableGrid& grid);
    void measureTable(TableGrid& grid);
    void placeTable(TableGrid& grid);

    Border border(const pugi::xml_node& side) const;
    void drawBorder(Page& page, const Border& border, QPointF from, QPointF to) const;

    // Notes the reason and lets the caller go on, so callers must cope with what follows. The
    // first reason wins. It is const because the const property readers call it, which is why
    // m_missing is mutable.
    void refuse(const QString& what) const {
        if (m_missing.isEmpty())
            m_missing = what;
    }

    const ooxml::Package& m_package;
    QString m_path;
    // Name of the main part inside the package. The targets of styles, theme and pictures are
    // resolved against it.
    std::string m_mainPart;
    pugi::xml_document m_document;
    pugi::xml_document m_styles;
    pugi::xml_document m_theme;
    // The nodes are handles into m_styles and stay valid only as long as that document is kept and
    // not loaded again.
    std::map<std::string, pugi::xml_node> m_styleById;
    std::string m_defaultParagraphStyle;
    std::string m_defaultTableStyle;
    // The lowest layer of formatting. Paragraphs in the body and tables start from a copy of it,
    // and styles are applied to the copy.
    ParaProps m_defaults;
    QString m_minorFont;
    QString m_majorFont;
    QPageLayout m_layout;
    TextMeasure m_measure;
    Pages m_pages;
    Cursor m_cursor;
    mutable QString m_missing; // the first thing found that cannot be drawn
};

// Follows the package's relationships to the main part, and that part's own relationships to
// styles and theme. Without a readable main part it fails, whereas a document that has no styles
// or theme is still laid out.
Status WordLayout::readParts() {
    const QByteArray* rels = m_package.part("_rels/.rels");
    pugi::xml_document relations;
    if (rels == nullptr || !ooxml::parseXml(relations, *rels, u"_rels/.rels"_s))
        return unreadable(m_path, u"в нём нет связей пакета"_s);
    for (const pugi::xml_node& rel : relations.document_element().children()) {
        // Compared by its ending, because the transitional and the strict form of the format put
        // different namespaces before it.
        if (std::string_view(rel.attribute("Type").value()).ends_with("/officeDocument"))
            m_mainPart = ooxml::resolveTarget("", rel.attribute("Target").value());
    }
    const QByteArray* main = m_package.part(m_mainPart);
    if (main == nullptr)
        return unreadable(m_path, u"в нём нет основного текста"_s);
    if (Status parsed = ooxml::parseXml(m_document, *main, QString::fromStdString(m_mainPart));
        !parsed)
        return unreadable(m_path, parsed.error());
    readStyles();
    readTheme();
    return {};
}

// Finds the style and theme parts through the main part's relationships, indexes the styles by id
// and applies the document defaults to m_defaults. When the main part has no relationships, the
// built-in defaults stay.
void WordLayout::readStyles() {
    const QByteArray* rels = m_package.part(ooxml::relationshipsOf(m_mainPart));
    pugi::xml_document relations;
    if (rels == nullptr || !ooxml::parseXml(relations, *rels, QString()))
        return;
    for (const pugi::xml_node& rel : relations.document_element().children()) {
        const std::string_view type = rel.attribute("Type").value();
        const std::string target =
            ooxml::resolveTarget(m_mainPart, rel.attribute("Target").value());
        if (type.ends_with("/styles")) {
            if (const QByteArray* bytes = m_package.part(target))
                (void)ooxml::parseXml(m_styles, *bytes, QString::fromStdString(target));
        } else if (type.ends_with("/theme")) {
            if (const QByteArray* bytes = m_package.part(target))
                (void)ooxml::parseXml(m_theme, *bytes, QString::fromStdString(target));
        } else if (type.ends_with("/header") || type.ends_with("/footer")) {
            // Only a section's reference shows one; readSection() refuses it there.
        }
    }
    // With no styles part this node is null. The loop then finds nothing and m_styleById stays
    // empty.
    const pugi::xml_node root = m_styles.document_element();
    for (const pugi::xml_node& style : root.children()) {
        if (!isNamed(style, "style"))
            continue;
        const std::string id = attributeNamed(style, "styleId").value();
        // If two styles share an id, the later one replaces the earlier.
        m_styleById[id] = style;
        if (attributeText(style, "default") == u"1"_s) {
            const QString type = attributeText(style, "type");
            // These ids are used for a paragraph or a table that names no style itself.
            if (type == u"paragraph"_s)
                m_defaultParagraphStyle = id;
            else if (type == u"table"_s)
                m_defaultTableStyle = id;
        }
    }
    const pugi::xml_node defaults = childNamed(root, "docDefaults");
    // The defaults go straight into m_defaults, beneath the styles, which paragraphProps() and
    // readTable() apply later to their copies.
    applyRun(m_defaults.run, childNamed(childNamed(defaults, "rPrDefault"), "rPr"));
    applyPara(m_defaults, childNamed(childNamed(defaults, "pPrDefault"), "pPr"));
}

// Keeps just the typefaces for Latin text. An empty name has no effect later, since applyRun()
// then leaves the family as it was.
void WordLayout::readTheme() {
    const pugi::xml_node scheme =
        childNamed(childNamed(m_theme.document_element(), "themeElements"), "fontScheme");
    m_majorFont = attributeText(childNamed(childNamed(scheme, "majorFont"), "latin"), "typeface");
    m_minorFont = attributeText(childNamed(childNamed(scheme, "minorFont"), "latin"), "typeface");
}

// Applies a style after the styles it is based on, so that the nearer one overrides the farther.
// With "Title" based on "Normal", Normal is applied first. A null `para` or `run` leaves out that
// half, and an unknown id changes nothing.
void WordLayout::styleChain(const std::string& id, ParaProps* para, RunProps* run,
                            int depth) const {
    const auto found = m_styleById.find(id);
    // The depth limit ends the recursion when styles are based on each other in a circle.
    if (found == m_styleById.end() || depth > 20)
        return;
    const pugi::xml_node style = found->second;
    if (const pugi::xml_node basedOn = childNamed(style, "basedOn"))
        styleChain(attributeNamed(basedOn, "val").value(), para, run, depth + 1);
    if (para != nullptr)
        applyPara(*para, childNamed(style, "pPr"));
    if (run != nullptr)
        applyRun(*run, childNamed(style, "rPr"));
}

// Lays the properties found in rPr over `run` and leaves the others as they were. Callers
// therefore have to go from the weakest layer to the strongest: defaults, styles, then the run's
// own properties.
void WordLayout::applyRun(RunProps& run, const pugi::xml_node& rPr) const {
    for (const pugi::xml_node& property : rPr.children()) {
        const std::string_view name = localName(property);
        if (name == "rFonts") {
            // hAnsi goes before ascii because Word takes characters outside ASCII, such as
            // Cyrillic letters, from it.
            QString family = attributeText(property, "hAnsi");
            if (family.isEmpty())
                family = attributeText(property, "ascii");
            if (family.isEmpty()) {
                QString theme = attributeText(property, "hAnsiTheme");
                if (theme.isEmpty())
                    theme = attributeText(property, "asciiTheme");
                if (theme.startsWith(u"major"_s))
                    family = m_majorFont;
                else if (theme.startsWith(u"minor"_s))
                    family = m_minorFont;
            }
            if (!family.isEmpty())
                run.font.family = family;
        } else if (name == "b") {
            run.font.bold = isOn(property);
        } else if (name == "i") {
            run.font.italic = isOn(property);
        } else if (name == "u") {
            // Each value other than none sets the same flag, whatever pattern of underline it
            // names.
            run.font.underline = attributeText(property, "val") != u"none"_s;
        } else if (name == "sz") {
            // The size is in half points: 24 means 12 points. With no value, the present size is
            // doubled and halved again and so stays the same.
            run.font.sizePt = attributeNumber(property, "val", run.font.sizePt * 2) / 2.0;
        } else if (name == "color") {
            const QColor color = hexColor(attributeText(property, "val"));
            // A value that gives no valid colour sets black instead of being passed over, so it
            // also undoes a colour inherited from a style.
            run.font.color = color.isValid() ? color : QColor(Qt::black);
        } else if (name == "vanish" || name == "specVanish" || name == "webHidden") {
            run.hidden = isOn(property);
        } else if (name == "caps") {
            run.caps = isOn(property);
        } else if ((name == "strike" || name == "dstrike") && isOn(property)) {
            // Noted as soon as the property is applied, so a style in use that switches it on is
            // enough.
            refuse(u"зачёркнутый текст"_s);
        } else if (name == "vertAlign") {
            const QString value = attributeText(property, "val");
            // Other values, such as baseline, leave the text on the line and need no refusal.
            if (value == u"superscript"_s || value == u"subscript"_s)
                refuse(u"верхний или нижний индекс"_s);
        }
    }
}

// The counterpart of applyRun() for paragraphs: it overlays what pPr holds, so the order of the
// calls decides which layer wins.
void WordLayout::applyPara(ParaProps& para, const pugi::xml_node& pPr) const {
    for (const pugi::xml_node& property : pPr.children()) {
        const std::string_view name = localName(property);
        if (name == "jc") {
            const QString value = attributeText(property, "val");
            if (value == u"center"_s)
                para.align = Qt::AlignHCenter;
            else if (value == u"right"_s || value == u"end"_s)
                para.align = Qt::AlignRight;
            else
                para.align = Qt::AlignLeft; // justified text: its last line is this too
        } else if (name == "spacing") {
            // An absent attribute keeps the present value. That value is passed as the fallback in
            // twips, because the result is converted to points in either case: 6 points go in as
            // 120 and come out as 6.
            para.before =
                attributeNumber(property, "before", para.before / pointsPerTwip) * pointsPerTwip;
            para.after =
                attributeNumber(property, "after", para.after / pointsPerTwip) * pointsPerTwip;
            // Not converted here, since its unit depends on the rule, which a later layer may
            // still change.
            para.line = attributeNumber(property, "line", para.line);
            // A line value without a rule means Auto, even where a style had set an exact height.
            // When neither attribute is present, the inherited rule stays.
            const QString rule = attributeText(property, "lineRule");
            if (rule == u"exact"_s)
                para.rule = LineRule::Exact;
            else if (rule == u"atLeast"_s)
                para.rule = LineRule::AtLeast;
            else if (!rule.isEmpty() || attributeNamed(property, "line"))
                para.rule = LineRule::Auto;
        } else if (name == "ind") {
            // The strict form of the format says start and end where the transitional one says
            // left and right. The inner call reads that name as the fallback, and its own fallback
            // is the present indent.
            para.indentLeft = attributeNumber(property, "left",
                                              attributeNumber(property, "start",
                                                              para.indentLeft / pointsPerTwip)) *
                              pointsPerTwip;
            para.indentRight = attributeNumber(property, "right",
                                               attributeNumber(property, "end",
                                                               para.indentRight / pointsPerTwip)) *
                               pointsPerTwip;
            para.firstLine =
                attributeNumber(property, "firstLine", para.firstLine / pointsPerTwip) *
                pointsPerTwip;
            // A hanging indent wins over firstLine and is stored as a negative: 360 twips become
            // -18 points.
            if (attributeNamed(property, "hanging"))
                para.firstLine = -attributeNumber(property, "hanging", 0) * pointsPerTwip;
        } else if (name == "shd") {
            // placeParagraph() paints just a valid colour, so a fill that does not give one takes
            // away the shading inherited from a style.
            para.shading = hexColor(attributeText(property, "fill"));
        } else if (name == "numPr") {
            refuse(u"нумерованный или маркированный список"_s);
        } else if (name == "framePr") {
            refuse(u"рамку текста"_s);
        } else if (name == "pBdr") {
            refuse(u"рамку абзаца"_s);
        } else if (name == "sectPr") {
            // A section inside a paragraph's properties ends there, with another one following.
            // The layout has a single page set-up, read from the body's own sectPr.
            refuse(u"несколько разделов"_s);
        } else if (name == "textDirection") {
            refuse(u"повёрнутый текст"_s);
        }
    }
}

// Builds the formatting from the weakest layer up: `base`, the chain of the named or default
// style, then the paragraph's direct properties. Body paragraphs pass m_defaults as `base`, those
// in cells the table's base.
ParaProps WordLayout::paragraphProps(const pugi::xml_node& p, const ParaProps& base) const {
    ParaProps props = base;
    const pugi::xml_node pPr = childNamed(p, "pPr");
    std::string style = attributeNamed(childNamed(pPr, "pStyle"), "val").value();
    if (style.empty())
        style = m_defaultParagraphStyle;
    styleChain(style, &props, &props.run);
    applyPara(props, pPr);
    // The rPr inside pPr formats the paragraph mark alone. It goes into a copy, because props.run
    // is what the runs start from and must not pick it up.
    props.mark = props.run;
    applyRun(props.mark, childNamed(pPr, "rPr"));
    return props;
}

// Runs the whole layout: parts, section, first page, body. It fails at once when the main part or
// its body cannot be read, and at the end when something was refused.
Result<Pages> WordLayout::run() {
    if (Status read = readParts(); !read)
        return Error{read.error()};
    const pugi::xml_node bodyNode = childNamed(m_document.document_element(), "body");
    if (!bodyNode)
        return unreadable(m_path, u"в нём нет текста документа"_s);
    // Has to come before newPage(), which copies m_layout into the page and starts the cursor at
    // its top margin.
    readSection(childNamed(bodyNode, "sectPr"));
    newPage();
    body(bodyNode);
    // Checked after the whole walk. The pages built so far are dropped, so a document is given out
    // either complete or not at all.
    if (!m_missing.isEmpty())
        return cannotDraw(m_path, m_missing);
    // A member is not moved on return by itself, hence the explicit move. It leaves m_pages spent.
    return std::move(m_pages);
}

// Sets m_layout, the one page set-up that each page of the document gets. Section features that
// would change the look of the page are refused here.
void WordLayout::readSection(const pugi::xml_node& sectPr) {
    // A4 and margins of one inch, in twips. They stand in for what the section does not set, or
    // for all of it when there is no section.
    double width = 11906, height = 16838;
    Margins margins{1440, 1440, 1440, 1440};
    for (const pugi::xml_node& property : sectPr.children()) {
        const std::string_view name = localName(property);
        if (name == "pgSz") {
            width = attributeNumber(property, "w", width);
            height = attributeNumber(property, "h", height);
        } else if (name == "pgMar") {
            margins.left = attributeNumber(property, "left", margins.left);
            margins.right = attributeNumber(property, "right", margins.right);
            // A negative top or bottom margin tells Word not to let a header or footer push the
            // text away. The distance itself is the absolute value.
            margins.top = std::abs(attributeNumber(property, "top", margins.top));
            margins.bottom = std::abs(attributeNumber(property, "bottom", margins.bottom));
        } else if (name == "headerReference" || name == "footerReference") {
            refuse(u"колонтитулы"_s);
        } else if (name == "cols" && attributeNumber(property, "num", 1) > 1) {
            refuse(u"текст в несколько колонок"_s);
        } else if (name == "pgBorders") {
            refuse(u"рамку страницы"_s);
        } else if (name == "lnNumType") {
            refuse(u"нумерацию строк"_s);
        } else if (name == "footnotePr" || name == "endnotePr") {
            refuse(u"сноски"_s);
        }
    }
    // The orientation follows from the sides alone. Qt takes the size upright and turns it itself,
    // so the shorter side has to come first: 16838 by 11906 twips become 595.3 by 841.9 points,
    // landscape.
    const bool landscape = width > height;
    const QSizeF portrait(std::min(width, height) * pointsPerTwip,
                          std::max(width, height) * pointsPerTwip);
    // With FuzzyMatch, a size within Qt's tolerance of a standard one is taken as that standard
    // size, so rounded twips still give A4.
    m_layout = QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(margins.left * pointsPerTwip, margins.top * pointsPerTwip,
                                     margins.right * pointsPerTwip, margins.bottom * pointsPerTwip),
                           QPageLayout::Point);
}

// Adds a page with the section's layout and moves the cursor to its top margin. Adding may move
// the existing pages in memory, so references to them taken earlier must not be used afterwards.
void WordLayout::newPage() {
    m_pages.pages.emplace_back();
    m_pages.pages.back().layout = m_layout;
    m_cursor.page = &m_pages.pages.back();
    m_cursor.y = m_layout.margins(QPageLayout::Point).top();
}

// Lays out block content in document order. Elements that have nothing to draw are listed in the
// empty branch, and sectPr is among them because run() has already read it. An element that is not
// known is refused, not passed over, so that nothing goes missing unnoticed.
void WordLayout::body(const pugi::xml_node& container) {
    for (const pugi::xml_node& node : container.children()) {
        if (node.type() != pugi::node_element)
            continue;
        const std::string_view name = localName(node);
        if (name == "p") {
            flowParagraph(node);
        } else if (name == "tbl") {
            table(node);
        } else if (name == "sdt") {
            // A content control just wraps other blocks. They are laid out as if they stood
            // directly in the body.
            body(childNamed(node, "sdtContent"));
        } else if (name == "sectPr" || name == "bookmarkStart" || name == "bookmarkEnd" ||
                   name == "proofErr" || name == "permStart" || name == "permEnd" ||
                   name == "commentRangeStart" || name == "commentRangeEnd") {
        } else if (name == "altChunk") {
            refuse(u"вложенный документ"_s);
        } else {
            refuse(u"элемент «%1»"_s.arg(QString::fromUtf8(node.name())));
        }
    }
}

// Gathers the pieces of a paragraph in document order and goes down into wrappers such as
// hyperlinks. As in body(), elements without anything to draw are listed and unknown ones refused.
void WordLayout::collectPieces(const pugi::xml_node& node, const RunProps& base,
                               std::vector<Piece>& pieces) {
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = localName(child);
        if (name == "r") {
            // Each run works on its own copy, so its formatting does not carry over to the next
            // one. The character style goes on first and the run's direct properties after it.
            RunProps props = base;
            const pugi::xml_node rPr = childNamed(child, "rPr");
            if (const pugi::xml_node style = childNamed(rPr, "rStyle"))
                styleChain(attributeNamed(style, "val").value(), nullptr, &props);
            applyRun(props, rPr);
            runContent(child, props, pieces);
        } else if (name == "hyperlink" || name == "smartTag" || name == "customXml" ||
                   name == "ins" || name == "dir" || name == "bdo") {
            // Wrappers pass `base` on unchanged. A recorded insertion is drawn as ordinary text,
            // while deletions and moves are refused below.
            collectPieces(child, base, pieces);
        } else if (name == "sdt") {
            collectPieces(childNamed(child, "sdtContent"), base, pieces);
        } else if (name == "pPr" || name == "bookmarkStart" || name == "bookmarkEnd" ||
                   name == "proofErr" || name == "permStart" || name == "permEnd" ||
                   name == "commentRangeStart" || name == "commentRangeEnd") {
        } else if (name == "fldSimple") {
            refuse(u"поле"_s);
        } else if (name == "del" || name == "moveFrom" || name == "moveTo") {
            refuse(u"записанные исправления"_s);
        } else if (name == "oMath" || name == "oMathPara") {
            refuse(u"формулу"_s);
        } else {
            refuse(u"элемент «%1»"_s.arg(QString::fromUtf8(child.name())));
        }
    }
}

// Turns the children of one run into pieces, with `props` already complete. The branch without a
// body lists elements that add nothing here: lastRenderedPageBreak, for instance, just records
// where an earlier layout broke the page.
void WordLayout::runContent(const pugi::xml_node& r, const RunProps& props,
                            std::vector<Piece>& pieces) {
    for (const pugi::xml_node& child : r.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = localName(child);
        if (name == "t") {
            if (props.hidden)
                continue;
            QString text = QString::fromUtf8(child.text().get());
            if (props.caps)
                text = text.toUpper();
            text.replace(u'\u00A0', u' ');
            // Text in the same font is joined to the piece before it. Word often splits a word
            // over several runs, and LineBuilder looks for words within one piece, so it could
            // otherwise break the line at the seam.
            if (!pieces.empty() && pieces.back().kind == Piece::Kind::Text &&
                pieces.back().font == props.font)
                pieces.back().text += text;
            else
                pieces.push_back({Piece::Kind::Text, text, props.font, {}, {}});
        } else if (name == "br" || name == "cr") {
            // A break without a type is an ordinary line break. Page and column breaks are
            // refused, as a paragraph is placed on one page as a whole.
            const QString type = attributeText(child, "type");
            if (type == u"page"_s || type == u"column"_s)
                refuse(u"разрыв страницы или колонки"_s);
            else if (!props.hidden)
                pieces.push_back({Piece::Kind::Break, {}, props.font, {}, {}});
        } else if (name == "noBreakHyphen") {
            pieces.push_back({Piece::Kind::Text, u"-"_s, props.font, {}, {}});
        } else if (name == "drawing") {
            inlinePicture(child, props, pieces);
        } else if (name == "rPr" || name == "softHyphen" || name == "lastRenderedPageBreak" ||
                   name == "commentReference" || name == "annotationRef") {
        } else if (name == "tab" || name == "ptab") {
            refuse(u"табуляцию"_s);
        } else if (name == "fldChar" || name == "instrText" || name == "fldSimple") {
            refuse(u"поле"_s);
        } else if (name == "footnoteReference" || name == "endnoteReference") {
            refuse(u"сноски"_s);
        } else if (name == "pict" || name == "object") {
            refuse(u"фигуру или внедрённый объект"_s);
        } else if (name == "AlternateContent") {
            refuse(u"фигуру или текстовое поле"_s);
        } else if (name == "sym") {
            refuse(u"символ из шрифта символов"_s);
        } else if (name == "delText" || name == "delInstrText") {
            refuse(u"записанные исправления"_s);
        } else {
            refuse(u"элемент «%1»"_s.arg(QString::fromUtf8(child.name())));
        }
    }
}

// Accepts a picture that stands in the text and whose data is in the package. Anything else in a
// drawing is refused, with a message that tells floating objects, shapes and unreadable pictures
// apart.
void WordLayout::inlinePicture(const pugi::xml_node& drawing, const RunProps& props,
                               std::vector<Piece>& pieces) {
    const pugi::xml_node inlined = childNamed(drawing, "inline");
    if (!inlined) {
        refuse(childNamed(drawing, "anchor") ? u"плавающий рисунок или фигуру"_s
                                             : u"рисунок неизвестного вида"_s);
        return;
    }
    // The size comes from the extent, not from the image's pixels, so the picture is scaled to
    // what the document sets.
    const pugi::xml_node extent = childNamed(inlined, "extent");
    const QSizeF size(attributeNumber(extent, "cx", 0) * pointsPerEmu,
                      attributeNumber(extent, "cy", 0) * pointsPerEmu);
    const pugi::xml_node data = childNamed(childNamed(inlined, "graphic"), "graphicData");
    const pugi::xml_node pic = childNamed(data, "pic");
    const pugi::xml_node blip = childNamed(childNamed(pic, "blipFill"), "blip");
    // A picture that is merely linked to an outside file has no embed id and is refused along with
    // shapes and charts.
    const std::string id = attributeNamed(blip, "embed").value();
    if (!pic || id.empty()) {
        refuse(u"фигуру, надпись или диаграмму"_s);
        return;
    }
    // The id is looked up in the main part's relationships, since that is the part the drawing
    // stands in.
    const std::string target = ooxml::relationshipTarget(m_package, m_mainPart, id);
    const QByteArray* bytes = m_package.part(target);
    QImage image;
    // The check on the size also catches an extent that is absent or zero in one direction.
    if (bytes == nullptr || !image.loadFromData(*bytes) || size.isEmpty()) {
        refuse(u"рисунок, которого нет в документе или который не читается"_s);
        return;
    }
    // The run's font goes along because LineBuilder grows the line by it as well as by the
    // picture's height.
    pieces.push_back({Piece::Kind::Picture, {}, props.font, drawableImage(image), size});
}

// Measures a paragraph for the given width without placing it, so that the caller can ask for its
// height() and choose the page or the row height first.
Paragraph WordLayout::layOutParagraph(const pugi::xml_node& p, double width,
                                      const ParaProps& base) {
    Paragraph paragraph;
    paragraph.props = paragraphProps(p, base);
    paragraph.pieces = std::make_unique<std::vector<Piece>>();
    collectPieces(p, paragraph.props.run, *paragraph.pieces);
    paragraph.width = width;
    const ParaProps& props = paragraph.props;
    const double textWidth =
        width - props.indentLeft - props.indentRight - std::max(0.0, props.firstLine);
    // The pieces must be complete by now: the lines point into the vector, and adding to it later
    // could leave those pointers dangling.
    paragraph.lines = flowLines(*paragraph.pieces, textWidth, props.mark.font, m_measure);
    return paragraph;
}

// Adds a measured paragraph to `page`, with (x, y) as the top-left corner of its whole area,
// spacing before included. It does not move the cursor; callers advance by height().
void WordLayout::placeParagraph(const Paragraph& paragraph, double x, double y, Page& page,
                                const QRectF& clip) const {
    const ParaProps& props = paragraph.props;
    if (props.shading.isValid())
        page.fills.push_back({QRectF(x, y, paragraph.width, paragraph.height()), props.shading});
    double top = y + props.before;
    bool first = true;
    for (const FlowLine& line : paragraph.lines) {
        const double left = x + props.indentLeft + (first ? props.firstLine : 0.0);
        // The space from this line's own left edge to the right indent, so the first line is
        // aligned within its own indent.
        const double room = x + paragraph.width - props.indentRight - left;
        double start = left;
        // line.width leaves out trailing spaces, so they do not shift the text. With a room of 200
        // points and a width of 150, a centred line starts 25 points in and a right-aligned one
        // 50.
        if (props.align & Qt::AlignHCenter)
            start = left + (room - line.width) / 2;
        else if (props.align & Qt::AlignRight)
            start = left + room - line.width;
        // Text is placed by its baseline, and pictures stand on the same one, which is why their
        // height is subtracted below.
        const double baseline = top + paragraph.baselineIn(line);
        for (const FlowLine::Item& item : line.items) {
            if (item.piece->kind == Piece::Kind::Picture) {
                const QSizeF size = item.piece->size;
                page.images.push_back(
                    {QRectF(start + item.x, baseline - size.height(), size.width(), size.height()),
                     item.piece->picture});
            } else if (!item.text.trimmed().isEmpty()) {
                page.texts.push_back(
                    {QPointF(start + item.x, baseline), item.text, item.piece->font, clip});
            }
        }
        top += paragraph.lineHeight(line);
        first = false;
    }
}

// Measures a paragraph of the body, opens a new page if it needs one, places it and moves the
// cursor below it.
void WordLayout::flowParagraph(const pugi::xml_node& p) {
    const QRectF body = exactPaintRect(m_layout);
    Paragraph paragraph = layOutParagraph(p, body.width(), m_defaults);
    // Paragraphs in the body move to the next page whole when they do not fit.
    const double height = paragraph.height();
    // A paragraph already at the top of a page stays there whatever its height, since a new page
    // would offer no more room. The 0.01 keeps rounding from pushing out one that fits exactly.
    if (m_cursor.y + height > body.bottom() + 0.01 && m_cursor.y > body.top() + 0.01)
        newPage();
    placeParagraph(paragraph, body.left(), m_cursor.y, *m_cursor.page, QRectF());
    m_cursor.y += height;
}

// Reads one side of a border. A missing element, nil and none all give a width of 0, which
// drawBorder() skips and TableEdges lets any real border replace.
Border WordLayout::border(const pugi::xml_node& side) const {
    Border result;
    if (!side)
        return result;
    const QString value = attributeText(side, "val");
    if (value.isEmpty() || value == u"nil"_s || value == u"none"_s)
        return result;
    // The width is in eighths of a point: 4 means half a point. The minimum keeps a border with a
    // size of 0 from counting as none.
    result.width = std::max(0.25, attributeNumber(side, "sz", 4) / 8.0);
    // A value without a branch here keeps the solid line.
    if (value == u"double"_s)
        result.isDouble = true;
    else if (value == u"dotted"_s)
        result.style = Qt::DotLine;
    else if (value == u"dashed"_s)
        result.style = Qt::CustomDashLine; // long dashes, as the office application draws them
    else if (value.startsWith(u"dash"_s))
        result.style = value.contains(u"Dot"_s) ? Qt::DashDotLine : Qt::DashLine;
    else if (value.startsWith(u"dot"_s))
        result.style = Qt::DashDotLine;
    // The default black stays when the value does not give a valid colour.
    const QColor color = hexColor(attributeText(side, "color"));
    if (color.isValid())
        result.color = color;
    return result;
}

void WordLayout::drawBorder(Page& page, const Border& border, QPointF from, QPointF to) const {
    if (border.width <= 0)
        return;
    if (!border.isDouble) {
        page.lines.push_back({QLineF(from, to), border.width, border.style, border.color});
        return;
    }
    // Two lines of the width with as much space between them, centred on the edge.
    const bool horizontal = qFuzzyCompare(from.y(), to.y());
    // Moving each line by its full width leaves a gap of one width between them. At 0.5 points
    // they run at -0.5 and +0.5 from the edge and take up 1.5 points together.
    const QPointF shift = horizontal ? QPointF(0, border.width) : QPointF(border.width, 0);
    page.lines.push_back(
        {QLineF(from - shift, to - shift), border.width, border.style, border.color});
    page.lines.push_back(
        {QLineF(from + shift, to + shift), border.width, border.style, border.color});
}

enum class VAlign { Top, Center, Bottom };

// One cell element of a row. A cell that continues a vertical merge belongs to the cell
// that starts it, its owner, which holds the content and the shading.
struct CellPiece {
    int row = 0;
    int column = 0; // the first grid column
    int span = 1;
    // Index into TableGrid::cells. A cell that owns itself holds its own index, which is how the
    // later steps tell owners from continuing pieces.
    size_t owner = 0;
    int rowSpan = 1;  // of an owner: how many rows its merge takes
    bool last = true; // the last piece of its merge draws the bottom border
    Border top, left, bottom, right;
    QColor fill;
    Margins margins;
    VAlign align = VAlign::Top;
    std::vector<Paragraph> content;
    // Includes the cell's top and bottom margins, so it can be compared directly with row heights.
    double contentHeight = 0;
};

struct RowInfo {
    double height = 0;              // as the row's properties set it
    LineRule rule = LineRule::Auto; // Auto: no height set
    // The height actually used. measureTable() sets it from the content and the rule, and
    // placeTable() relies on it.
    double laidHeight = 0;
};

// A table on its way through the layout: readTable() fills in the properties and cells,
// measureTable() the row heights, and placeTable() draws from both. They have to run in that
// order.
struct WordLayout::TableGrid {
    // Holds one entry more than there are columns: widths of 100 and 50 points give 0, 100 and
    // 150. Positions count from the table's left edge.
    std::vector<double> columnX; // the left edges of the grid columns and the table's right
    std::vector<RowInfo> rows;
    std::vector<CellPiece> cells;
    // The table style's formatting, which lies beneath the styles of the paragraphs in the cells.
    ParaProps base;
    // Word's usual cell margins: 108 twips, or 5.4 points, at the sides and none above or below.
    Margins margins{108 * pointsPerTwip, 0, 108 * pointsPerTwip, 0};
    Border top, left, bottom, right, insideH, insideV;
    double indent = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

namespace {

// Overrides just the sides that are given. The -1 stands for an absent width, so an explicit 0
// does count and removes a margin.
void readMargins(Margins& margins, const pugi::xml_node& mar) {
    for (const pugi::xml_node& side : mar.children()) {
        const std::string_view name = localName(side);
        const double value = attributeNumber(side, "w", -1);
        if (value < 0)
            continue;
        if (name == "top")
            margins.top = value * pointsPerTwip;
        else if (name == "bottom")
            margins.bottom = value * pointsPerTwip;
        else if (name == "left" || name == "start")
            margins.left = value * pointsPerTwip;
        else if (name == "right" || name == "end")
            margins.right = value * pointsPerTwip;
    }
}

} // namespace

namespace {

// The borders along a table's grid lines. Where two cells share an edge, the wider
// border is drawn (the first one given on a tie); equal borders along a line are drawn
// as one line, so that dashes run on from cell to cell.
class TableEdges {
public:
    // Vertical borders are kept by row, because each row lies on one page. Horizontal ones are
    // kept by page and height, as a boundary between two rows may be the foot of one page and the
    // head of the next.
    TableEdges(size_t columns, size_t rows)
        : m_columns(columns)
        , m_verticals(columns + 1, std::vector<Border>(rows)) {}

    // Along y on a page, over grid columns [first, end).
    void horizontal(size_t page, double y, int first, int end, const Border& border) {
        // Rounding to hundredths of a point lets the bottom of one row and the top of the next
        // meet under one key: 100.004 and 100 both give 10000.
        std::vector<Border>& line = m_horizontals[{page, std::llround(y * 100)}];
        // A new line starts with borders of width 0 over each column. One that is already there
        // has this size and keeps its contents.
        line.resize(m_columns);
        for (int c = first; c < end; ++c)
            take(line[static_cast<size_t>(c)], border);
    }
    // Along grid line `line` over one row.
    void vertical(int line, int row, const Border& border) {
        take(m_verticals[static_cast<size_t>(line)][static_cast<size_t>(row)], border);
    }

    // By page and y in hundredths of a point, the border over each grid column.
    const std::map<std::pair<size_t, long long>, std::vector<Border>>& horizontals() const {
        return m_horizontals;
    }
    // By grid line, the border over each row.
    const std::vector<std::vector<Border>>& verticals() const { return m_verticals; }

private:
    static void take(Border& held, const Border& offered) {
        if (offered.width > held.width)
            held = offered;
    }

    size_t m_columns;
    std::map<std::pair<size_t, long long>, std::vector<Border>> m_horizontals;
    std::vector<std::vector<Border>> m_verticals;
};

} // namespace

// When readTable() gives up, the grid is incomplete and must not be measured. The reason has then
// been noted already.
void WordLayout::table(const pugi::xml_node& tbl) {
    TableGrid grid;
    if (!readTable(tbl, grid))
        return;
    measureTable(grid);
    placeTable(grid);
}

// Fills the grid from the table's properties, columns and rows, and lays out the cells' paragraphs
// on the way, since the column widths are known by then. It returns false when the columns cannot
// hold the rows; other refusals are noted and reading goes on.
bool WordLayout::readTable(const pugi::xml_node& tbl, TableGrid& grid) {
    const pugi::xml_node tblPr = childNamed(tbl, "tblPr");
    std::string style = attributeNamed(childNamed(tblPr, "tblStyle"), "val").value();
    if (style.empty())
        style = m_defaultTableStyle;
    grid.base = m_defaults;
    styleChain(style, &grid.base, &grid.base.run);
    // Called for each style of the chain and last for the table itself, so a later call overrides
    // what an earlier one set.
    auto tableProperties = [&](const pugi::xml_node& properties) {
        for (const pugi::xml_node& property : properties.children()) {
            const std::string_view name = localName(property);
            if (name == "tblCellMar") {
                readMargins(grid.margins, property);
            } else if (name == "tblBorders") {
                grid.top = border(childNamed(property, "top"));
                grid.bottom = border(childNamed(property, "bottom"));
                grid.left = border(childNamed(property, "left"));
                if (!childNamed(property, "left"))
                    grid.left = border(childNamed(property, "start"));
                grid.right = border(childNamed(property, "right"));
                if (!childNamed(property, "right"))
                    grid.right = border(childNamed(property, "end"));
                grid.insideH = border(childNamed(property, "insideH"));
                grid.insideV = border(childNamed(property, "insideV"));
            } else if (name == "tblInd") {
                grid.indent = attributeNumber(property, "w", 0) * pointsPerTwip;
            } else if (name == "jc") {
                const QString value = attributeText(property, "val");
                grid.align = value == u"center"_s                         ? Qt::AlignHCenter
                             : (value == u"right"_s || value == u"end"_s) ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
            } else if (name == "tblpPr") {
                refuse(u"плавающую таблицу"_s);
            }
        }
    };
    // Runs at most once and serves to skip the work when there is no style. styleChain() applies
    // just paragraph and run properties, so the tblPr elements are followed separately here.
    for (std::string id = style; !id.empty();) {
        // The style's own table properties, nearest style last.
        std::vector<pugi::xml_node> chain;
        // The limit ends a chain of styles that are based on each other in a circle.
        for (int depth = 0; !id.empty() && depth < 20; ++depth) {
            const auto found = m_styleById.find(id);
            if (found == m_styleById.end())
                break;
            chain.push_back(childNamed(found->second, "tblPr"));
            id = attributeNamed(childNamed(found->second, "basedOn"), "val").value();
        }
        // The chain was gathered from the table's own style outwards, so it is applied backwards:
        // a style B based on A is gathered as B, A and applied as A, B.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            tableProperties(*it);
        break;
    }
    tableProperties(tblPr);

    double x = 0;
    grid.columnX.push_back(0);
    for (const pugi::xml_node& column : childNamed(tbl, "tblGrid").children()) {
        if (!isNamed(column, "gridCol"))
            continue;
        x += attributeNumber(column, "w", 0) * pointsPerTwip;
        grid.columnX.push_back(x);
    }
    const int columns = static_cast<int>(grid.columnX.size()) - 1;
    if (columns <= 0) {
        refuse(u"таблицу без сетки столбцов"_s);
        return false;
    }

    std::map<int, size_t> openMerges; // by first grid column: the owner of a merge
    for (const pugi::xml_node& tr : tbl.children()) {
        if (!isNamed(tr, "tr"))
            continue;
        const int row = static_cast<int>(grid.rows.size());
        RowInfo info;
        const pugi::xml_node trPr = childNamed(tr, "trPr");
        // The row may leave grid columns free at its start. With a gridBefore of 1, its first cell
        // begins in the second column.
        int column = static_cast<int>(attributeNumber(childNamed(trPr, "gridBefore"), "val", 0));
        if (const pugi::xml_node height = childNamed(trPr, "trHeight")) {
            info.height = attributeNumber(height, "val", 0) * pointsPerTwip;
            // A height without a rule is a minimum, as the format defines it. Exact alone keeps
            // the row from growing with its content.
            info.rule =
                attributeText(height, "hRule") == u"exact"_s ? LineRule::Exact : LineRule::AtLeast;
        }
        grid.rows.push_back(info);
        for (const pugi::xml_node& tc : tr.children()) {
            if (!isNamed(tc, "tc")) {
                if (!isNamed(tc, "trPr") && !isNamed(tc, "tblPrEx") &&
                    tc.type() == pugi::node_element && !isNamed(tc, "bookmarkStart") &&
                    !isNamed(tc, "bookmarkEnd"))
                    refuse(u"элемент «%1» в строке таблицы"_s.arg(QString::fromUtf8(tc.name())));
                continue;
            }
            const pugi::xml_node tcPr = childNamed(tc, "tcPr");
            CellPiece cell;
            cell.row = row;
            cell.column = column;
            // At least 1, so that each cell takes up a column and the next one starts beyond it.
            cell.span = std::max(
                1, static_cast<int>(attributeNumber(childNamed(tcPr, "gridSpan"), "val", 1)));
            column += cell.span;
            // Checked before the cell is used, because columnX is read at this end column below
            // and when the table is placed.
            if (column > columns) {
                refuse(u"таблицу, строка которой шире её сетки"_s);
                return false;
            }
            const size_t index = grid.cells.size();
            cell.owner = index;
            const pugi::xml_node vMerge = childNamed(tcPr, "vMerge");
            // A vMerge without a value continues the merge above, and restart begins a new one.
            const bool continues = vMerge && attributeText(vMerge, "val") != u"restart"_s;
            if (continues) {
                // Merges are matched by their first grid column. If none is open there, the cell
                // stays its own owner and is laid out like an ordinary one.
                const auto open = openMerges.find(cell.column);
                if (open != openMerges.end()) {
                    cell.owner = open->second;
                    // Stretches the owner down to this row: an owner in row 2 and a continuing
                    // cell in row 4 give a rowSpan of 3.
                    grid.cells[cell.owner].rowSpan = row - grid.cells[cell.owner].row + 1;
                    // The pieces above give up the bottom border. The present cell is not in the
                    // list yet and keeps its `last`, so the border lies under the lowest piece.
                    for (CellPiece& earlier : grid.cells) {
                        if (earlier.owner == cell.owner)
                            earlier.last = false;
                    }
                }
            }
            // A restart replaces the merge open in this column, and a cell without vMerge closes
            // it, so that a later continuing cell cannot join across the gap.
            if (vMerge && !continues)
                openMerges[cell.column] = index;
            else if (!vMerge)
                openMerges.erase(cell.column);

            cell.margins = grid.margins;
            const pugi::xml_node borders = childNamed(tcPr, "tcBorders");
            // A side named in the cell wins over the table's, even when it says none. The fallback
            // serves just for a side that is not named at all.
            auto side = [&](std::string_view name, std::string_view alternative,
                            const Border& fallback) {
                pugi::xml_node node = childNamed(borders, name);
                if (!node)
                    node = childNamed(borders, alternative);
                return node ? border(node) : fallback;
            };
            const bool lastRow = !tr.next_sibling(tr.name());
            // Cells at the table's edge take its outer borders, the others its inside ones.
            // Neighbours both offer a border for the edge they share, and TableEdges settles which
            // is drawn.
            cell.top = side("top", "top", row == 0 ? grid.top : grid.insideH);
            cell.bottom = side("bottom", "bottom", lastRow ? grid.bottom : grid.insideH);
            cell.left = side("left", "start", cell.column == 0 ? grid.left : grid.insideV);
            // `column` already stands past this cell, so it equals `columns` when the cell ends at
            // the table's right edge.
            cell.right = side("right", "end", column == columns ? grid.right : grid.insideV);
            if (childNamed(borders, "tl2br") || childNamed(borders, "tr2bl"))
                refuse(u"диагональную границу ячейки"_s);
            for (const pugi::xml_node& property : tcPr.children()) {
                const std::string_view name = localName(property);
                if (name == "shd") {
                    cell.fill = hexColor(attributeText(property, "fill"));
                } else if (name == "tcMar") {
                    // Starts from the table's margins copied above, so a cell may change one side
                    // and keep the rest. It has to happen before the content's width is worked
                    // out.
                    readMargins(cell.margins, property);
                } else if (name == "vAlign") {
                    const QString value = attributeText(property, "val");
                    cell.align = value == u"center"_s   ? VAlign::Center
                                 : value == u"bottom"_s ? VAlign::Bottom
                                                        : VAlign::Top;
                } else if (name == "hMerge") {
                    refuse(u"ячейки, объединённые по-старому (hMerge)"_s);
                } else if (name == "textDirection" && attributeText(property, "val") != u"lrTb"_s) {
                    refuse(u"повёрнутый текст"_s);
                }
            }
            if (cell.owner == index) {
                // The span's width less the side margins: from 100 to 250 points with margins of
                // 5.4 on each side, 139.2 points remain for the text.
                const double width = grid.columnX[cell.column + cell.span] -
                                     grid.columnX[cell.column] - cell.margins.left -
                                     cell.margins.right;
                double height = cell.margins.top + cell.margins.bottom;
                for (const pugi::xml_node& child : tc.children()) {
                    if (isNamed(child, "p")) {
                        cell.content.push_back(layOutParagraph(child, width, grid.base));
                        height += cell.content.back().height();
                    } else if (isNamed(child, "tbl")) {
                        refuse(u"таблицу внутри таблицы"_s);
                    } else if (child.type() == pugi::node_element && !isNamed(child, "tcPr") &&
                               !isNamed(child, "bookmarkStart") && !isNamed(child, "bookmarkEnd")) {
                        refuse(u"элемент «%1» в ячейке таблицы"_s.arg(
                            QString::fromUtf8(child.name())));
                    }
                }
                cell.contentHeight = height;
            }
            grid.cells.push_back(std::move(cell));
        }
    }
    return true;
}

// Settles the row heights in three passes that build on each other: content of cells one row high,
// then the rows' own rules, and last the merged cells, which need the finished heights of the rows
// they cover.
void WordLayout::measureTable(TableGrid& grid) {
    for (const CellPiece& cell : grid.cells) {
        // The distance from the start of the vector is the cell's index, and only an owner holds
        // its own. Merged cells wait for the last pass, as their height is shared between rows.
        if (cell.owner == static_cast<size_t>(&cell - grid.cells.data()) && cell.rowSpan == 1) {
            RowInfo& row = grid.rows[cell.row];
            row.laidHeight = std::max(row.laidHeight, cell.contentHeight);
        }
    }
    for (RowInfo& row : grid.rows) {
        // An exact height replaces the measured one, even when the content is taller. A minimum
        // just raises it.
        if (row.rule == LineRule::Exact)
            row.laidHeight = row.height;
        else if (row.rule == LineRule::AtLeast)
            row.laidHeight = std::max(row.laidHeight, row.height);
    }
    // A merged cell whose content is taller than its rows makes its last row grow.
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const CellPiece& cell = grid.cells[i];
        if (cell.owner != i || cell.rowSpan == 1)
            continue;
        double total = 0;
        for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
            total += grid.rows[r].laidHeight;
        RowInfo& last = grid.rows[cell.row + cell.rowSpan - 1];
        // A content of 50 points over two rows of 20 adds 10 to the second row. A last row of
        // exact height does not grow. Since the new height is stored at once, a later merge ending
        // in the same row adds just what it still lacks.
        if (total < cell.contentHeight && last.rule != LineRule::Exact)
            last.laidHeight += cell.contentHeight - total;
    }
}

// Works in three steps: it gives each row a page and a top, then adds fills and content while
// gathering the borders, and draws the borders at the end, when each cell has offered its own.
void WordLayout::placeTable(TableGrid& grid) {
    const QRectF body = exactPaintRect(m_layout);
    const double width = grid.columnX.back();
    // The indent counts for a left-aligned table alone. Without one and with the default margins,
    // such a table starts 5.4 points left of the body.
    double left = body.left() + grid.indent;
    if (grid.align == Qt::AlignHCenter)
        left = body.left() + (body.width() - width) / 2;
    else if (grid.align == Qt::AlignRight)
        left = body.right() - width;
    else if (!grid.cells.empty())
        left -= grid.cells.front().margins.left; // the first cell's text lines up with the margin

    // Rows go to the next page whole.
    std::vector<double> rowTop(grid.rows.size());
    std::vector<size_t> rowPage(grid.rows.size());
    for (size_t r = 0; r < grid.rows.size(); ++r) {
        const double height = grid.rows[r].laidHeight;
        // As with paragraphs, a row already at the top of a page stays there, since a new page
        // would give it no more room.
        if (m_cursor.y + height > body.bottom() + 0.01 && m_cursor.y > body.top() + 0.01)
            newPage();
        rowTop[r] = m_cursor.y;
        // An index and not a pointer, because later rows may add pages and move the existing ones
        // in memory.
        rowPage[r] = m_pages.pages.size() - 1;
        m_cursor.y += height;
    }

    TableEdges edges(grid.columnX.size() - 1, grid.rows.size());
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const CellPiece& cell = grid.cells[i];
        const CellPiece& owner = grid.cells[cell.owner];
        // A reference is possible from here on, as the rows are all assigned and no more pages are
        // added.
        Page& page = m_pages.pages[rowPage[cell.row]];
        const double x0 = left + grid.columnX[cell.column];
        const double x1 = left + grid.columnX[cell.column + cell.span];
        const double y0 = rowTop[cell.row];
        const double y1 = y0 + grid.rows[cell.row].laidHeight;
        // Each piece paints its own row's share in the owner's colour, so a merged cell that runs
        // on to the next page is shaded there too.
        if (owner.fill.isValid())
            page.fills.push_back({QRectF(QPointF(x0, y0), QPointF(x1, y1)), owner.fill});
        // The top comes from the owner and the bottom from the last piece, so no line crosses a
        // merged cell between its rows.
        if (cell.owner == i)
            edges.horizontal(rowPage[cell.row], y0, cell.column, cell.column + cell.span, cell.top);
        if (cell.last)
            edges.horizontal(rowPage[cell.row], y1, cell.column, cell.column + cell.span,
                             cell.bottom);
        // The sides are offered by each piece, since vertical borders are kept row by row.
        edges.vertical(cell.column, cell.row, cell.left);
        edges.vertical(cell.column + cell.span, cell.row, cell.right);
        if (cell.owner != i)
            continue;

        // The content over the rows of the merge that are on the same page.
        double bottom = y1;
        bool exact = grid.rows[cell.row].rule == LineRule::Exact;
        for (int r = cell.row + 1; r < cell.row + cell.rowSpan; ++r) {
            if (rowPage[r] != rowPage[cell.row])
                break;
            bottom = rowTop[r] + grid.rows[r].laidHeight;
            exact = exact || grid.rows[r].rule == LineRule::Exact;
        }
        const QRectF rect(QPointF(x0, y0), QPointF(x1, bottom));
        // contentHeight includes the margins. They are taken off both heights, so that the spare
        // space is what is left between them: 40 points of room and 10 of content move a centred
        // text down by 15.
        const double content = cell.contentHeight - cell.margins.top - cell.margins.bottom;
        const double room = rect.height() - cell.margins.top - cell.margins.bottom;
        double y = rect.top() + cell.margins.top;
        if (cell.align == VAlign::Center)
            y += (room - content) / 2;
        else if (cell.align == VAlign::Bottom)
            y += room - content;
        for (const Paragraph& paragraph : cell.content) {
            // A row of exact height does not grow with its content, so the cell's rectangle goes
            // along as the clip. Other cells pass an empty one.
            placeParagraph(paragraph, x0 + cell.margins.left, y, page, exact ? rect : QRectF());
            y += paragraph.height();
        }
    }
    // Horizontal lines over runs of grid columns, vertical ones over runs of rows that
    // follow each other on one page.
    for (const auto& [key, borders] : edges.horizontals()) {
        const auto [pageIndex, y] = key;
        // Joins equal neighbours: with column edges at 0, 50, 100 and 150 and borders A, A, B, it
        // draws one line from 0 to 100 and another from 100 to 150. Stretches without a border are
        // joined too, and drawBorder() drops them.
        for (size_t c = 0; c < borders.size();) {
            size_t end = c + 1;
            while (end < borders.size() && borders[end] == borders[c])
                ++end;
            // The key holds hundredths of a point, so it is divided by 100 to get back to points.
            drawBorder(m_pages.pages[pageIndex], borders[c], {left + grid.columnX[c], y / 100.0},
                       {left + grid.columnX[end], y / 100.0});
            c = end;
        }
    }
    for (size_t g = 0; g < edges.verticals().size(); ++g) {
        const std::vector<Border>& borders = edges.verticals()[g];
        const double x = left + grid.columnX[g];
        for (size_t r = 0; r < borders.size();) {
            size_t end = r + 1;
            // A run also ends where the page changes, because one line cannot go on from one page
            // to the next.
            while (end < borders.size() && borders[end] == borders[r] && rowPage[end] == rowPage[r])
                ++end;
            // The line reaches down to the bottom of the last row in the run, not just to its top.
            drawBorder(m_pages.pages[rowPage[r]], borders[r], {x, rowTop[r]},
                       {x, rowTop[end - 1] + grid.rows[end - 1].laidHeight});
            r = end;
        }
    }
}

} // namespace

// Uses a new WordLayout for each call, because run() leaves its object without its pages.
Result<Pages> layOutWordDocument(const ooxml::Package& package, const QString& path) {
    WordLayout layout(package, path);
    return layout.run();
}

} // namespace kvitor::render

#!/usr/bin/env python3
"""Writes the print templates pd4n.pd4 (DOCX) and pd4.pd4 (XLSX) from layout.py.

Only the standard library: the OOXML parts are written here, so that their structure is
exactly ours. The archives are reproducible (fixed time stamps, fixed order).

    python3 maketemplates.py [output folder]   (default: the folder of this script)
    python3 maketemplates.py --check           (fails when the committed files differ)
"""

import os
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

import layout

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types"
S_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
REL_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def twips(mm):
    return int(round(mm * 1440 / 25.4))


def write_package(path, parts):
    """Writes the parts (name, text) as a ZIP with fixed time stamps."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, text.encode("utf-8"))


# --------------------------------------------------------------------------- DOCX

def half_points(pt):
    return str(int(round(pt * 2)))


def run_props(kind):
    size = half_points(layout.FONT_PT[kind])
    bold = "<w:b/>" if kind in ("cashier", "box", "value", "boxvalue") else ""
    italic = "<w:i/>" if kind == "caption" else ""
    font = f'<w:rFonts w:ascii="{layout.FONT}" w:hAnsi="{layout.FONT}" w:cs="{layout.FONT}"/>'
    return f"<w:rPr>{font}{bold}{italic}<w:sz w:val=\"{size}\"/><w:szCs w:val=\"{size}\"/></w:rPr>"


def paragraph(kind, text, align):
    """One paragraph whose mark carries the kind's formatting, so that text written
    into an empty cell takes it too."""
    rpr = run_props(kind)
    ppr = (f'<w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/>'
           f'<w:jc w:val="{align}"/>{rpr}</w:pPr>')
    run = f'<w:r>{rpr}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>' if text else ""
    return f"<w:p>{ppr}{run}</w:p>"


def borders(top=None, bottom=None, left=None, right=None):
    def edge(name, line):
        if line is None:
            return f'<w:{name} w:val="nil"/>'
        val, size = line
        return f'<w:{name} w:val="{val}" w:sz="{size}" w:space="0" w:color="000000"/>'
    return ("<w:tcBorders>" + edge("top", top) + edge("left", left) + edge("bottom", bottom)
            + edge("right", right) + "</w:tcBorders>")


THIN = ("single", 4)
MEDIUM = ("single", 8)
CUT = ("dashed", 6)


def word_cell(width, span, content, border_xml, valign="bottom", vmerge=None):
    grid = f'<w:gridSpan w:val="{span}"/>' if span > 1 else ""
    merge = ""
    if vmerge == "restart":
        merge = '<w:vMerge w:val="restart"/>'
    elif vmerge == "continue":
        merge = "<w:vMerge/>"
    tcpr = (f'<w:tcPr><w:tcW w:w="{width}" w:type="dxa"/>{grid}{merge}{border_xml}'
            f'<w:vAlign w:val="{valign}"/></w:tcPr>')
    return f"<w:tc>{tcpr}{content}</w:tc>"


def word_document():
    usable_mm = layout.PAGE_MM[0] - 2 * layout.MARGIN_MM
    unit = twips((usable_mm - layout.WORD_CASHIER_MM - layout.WORD_SPACER_MM) / layout.UNITS)
    cashier_w = twips(layout.WORD_CASHIER_MM)
    spacer_w = twips(layout.WORD_SPACER_MM)
    grid = [cashier_w, spacer_w] + [unit] * layout.UNITS

    rows = []
    halves = [("upper", layout.WORD_CASHIER["upper"]), ("lower", layout.WORD_CASHIER["lower"])]
    for half_index, (half, title) in enumerate(halves):
        count = len(layout.WORD_HALF)
        for index, (row_kind, cells) in enumerate(layout.WORD_HALF):
            number = index + 1
            first, last = number == 1, number == count
            top = (CUT if half_index == 1 else MEDIUM) if first else None
            bottom = (CUT if half_index == 0 else MEDIUM) if last else None
            # The cashier column: the half's title on top, "Кассир" further down.
            split = layout.WORD_CASHIER["cashier_row"]
            if number == 1:
                content = paragraph("cashier", title, "center")
                cashier = word_cell(cashier_w, 1, content, borders(top, bottom, MEDIUM, MEDIUM), "top", "restart")
            elif number == split:
                # An empty paragraph with the half's QR bookmark above "Кассир".
                mark = layout.WORD_QR_BOOKMARKS[half_index]
                qr = paragraph("cashier", "", "center").replace(
                    "</w:pPr>", f'</w:pPr><w:bookmarkStart w:id="{half_index}" w:name="{mark}"/>'
                    f'<w:bookmarkEnd w:id="{half_index}"/>', 1)
                content = qr + paragraph("cashier", layout.WORD_CASHIER["cashier"], "center")
                cashier = word_cell(cashier_w, 1, content, borders(None, bottom, MEDIUM, MEDIUM), "bottom", "restart")
            else:
                cashier = word_cell(cashier_w, 1, paragraph("label", "", "left"),
                                    borders(top, bottom, MEDIUM, MEDIUM), "top", "continue")
            tcs = [cashier, word_cell(spacer_w, 1, paragraph("label", "", "left"), borders(top, bottom))]
            for position, (kind, span, text) in enumerate(cells):
                width = unit * span
                right = MEDIUM if position == len(cells) - 1 else None
                if kind == "box":
                    tcs.append(word_cell(width, span, paragraph("box", "", "center"),
                                         borders(THIN, THIN, THIN, THIN), "center"))
                elif kind == "value" and row_kind == "box":
                    # A name beside boxes (the bank's): smaller, and free to take a second
                    # line, for which the row grows.
                    tcs.append(word_cell(width, span, paragraph("boxvalue", text, "left"),
                                         borders(top, THIN, None, right)))
                elif kind == "value":
                    tcs.append(word_cell(width, span, paragraph("value", text, "left"),
                                         borders(top, THIN, None, right)))
                elif kind == "label":
                    tcs.append(word_cell(width, span, paragraph("label", text, "left"),
                                         borders(top, bottom, None, right),
                                         "center" if row_kind == "box" else "bottom"))
                elif kind == "caption":
                    tcs.append(word_cell(width, span, paragraph("caption", text, "center"),
                                         borders(top, bottom, None, right), "top"))
                elif kind == "title":
                    tcs.append(word_cell(width, span, paragraph("title", text, "right"),
                                         borders(top, bottom, None, right), "center"))
                else:
                    tcs.append(word_cell(width, span, paragraph("caption", "", "left"),
                                         borders(top, bottom, None, right)))
            height = twips(layout.ROW_MM[row_kind])
            grows = any(kind == "value" for kind, _, _ in cells)
            rule = "exact" if row_kind in ("box", "thin", "caption") and not grows else "atLeast"
            trpr = f'<w:trPr><w:cantSplit/><w:trHeight w:val="{height}" w:hRule="{rule}"/></w:trPr>'
            rows.append(f"<w:tr>{trpr}{''.join(tcs)}</w:tr>")

    tblpr = ('<w:tblPr><w:tblW w:w="%d" w:type="dxa"/><w:tblLayout w:type="fixed"/>'
             '<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="28" w:type="dxa"/>'
             '<w:bottom w:w="0" w:type="dxa"/><w:right w:w="28" w:type="dxa"/></w:tblCellMar>'
             '<w:tblLook w:val="0000" w:firstRow="0" w:lastRow="0" w:firstColumn="0" w:lastColumn="0"'
             ' w:noHBand="1" w:noVBand="1"/></w:tblPr>') % sum(grid)
    tblgrid = "<w:tblGrid>" + "".join(f'<w:gridCol w:w="{w}"/>' for w in grid) + "</w:tblGrid>"
    table = f"<w:tbl>{tblpr}{tblgrid}{''.join(rows)}</w:tbl>"
    margin = twips(layout.MARGIN_MM)
    sect = (f'<w:sectPr><w:pgSz w:w="{twips(layout.PAGE_MM[0])}" w:h="{twips(layout.PAGE_MM[1])}"/>'
            f'<w:pgMar w:top="{margin}" w:right="{margin}" w:bottom="{margin}" w:left="{margin}"'
            f' w:header="0" w:footer="0" w:gutter="0"/></w:sectPr>')
    tail = ('<w:p><w:pPr><w:spacing w:before="0" w:after="0" w:line="20" w:lineRule="exact"/>'
            '<w:rPr><w:sz w:val="2"/></w:rPr></w:pPr></w:p>')
    return (DECL + f'<w:document xmlns:w="{W_NS}" xmlns:r="{R_NS}"><w:body>'
            + table + tail + sect + "</w:body></w:document>")


def word_styles():
    rpr = run_props("value")
    return (DECL + f'<w:styles xmlns:w="{W_NS}"><w:docDefaults><w:rPrDefault>{rpr}</w:rPrDefault>'
            '<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
            '</w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
            '</w:style><w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
            '<w:tblPr><w:tblCellMar><w:left w:w="28" w:type="dxa"/><w:right w:w="28" w:type="dxa"/></w:tblCellMar>'
            '</w:tblPr></w:style></w:styles>')


def make_docx(path):
    content_types = (DECL + f'<Types xmlns="{CT_NS}">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/>'
                     '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                     '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
                     '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
                     '</Types>')
    rels = (DECL + f'<Relationships xmlns="{PKG_RELS_NS}">'
            f'<Relationship Id="rId1" Type="{REL_BASE}officeDocument" Target="word/document.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
            '</Relationships>')
    doc_rels = (DECL + f'<Relationships xmlns="{PKG_RELS_NS}">'
                f'<Relationship Id="rId1" Type="{REL_BASE}styles" Target="styles.xml"/></Relationships>')
    write_package(path, [
        ("[Content_Types].xml", content_types),
        ("_rels/.rels", rels),
        ("docProps/core.xml", core_properties("Извещение / квитанция ПД-4сб (налог)")),
        ("word/_rels/document.xml.rels", doc_rels),
        ("word/document.xml", word_document()),
        ("word/styles.xml", word_styles()),
    ])


def core_properties(title):
    return (DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
            ' xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>' + escape(title)
            + '</dc:title><dc:creator>Квитор</dc:creator></cp:coreProperties>')


# --------------------------------------------------------------------------- XLSX

def col_index(letter):
    n = 0
    for ch in letter:
        n = n * 26 + ord(ch.upper()) - 64
    return n


def col_letter(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


# Styles of the sheets: name -> (font id, border id, horizontal, vertical, wrap).
SHEET_FONTS = [
    (10, False, False),  # 0 default
    (10, True, False),  # 1 values
    (8, False, False),  # 2 labels
    (7, False, True),  # 3 captions
    (11, True, False),  # 4 cashier column
    (8, True, False),  # 5 title
]
class SheetStyles:
    def __init__(self):
        self.borders = [(None, None, None, None)]
        self.xfs = [(0, 0, None, None, False)]
        self.index = {self.xfs[0]: 0}

    def get(self, font, edges=(None, None, None, None), horizontal=None, vertical="center", wrap=False):
        """The style of a font, border edges (left, right, top, bottom) and alignment."""
        if edges not in self.borders:
            self.borders.append(edges)
        key = (font, self.borders.index(edges), horizontal, vertical, wrap)
        if key not in self.index:
            self.index[key] = len(self.xfs)
            self.xfs.append(key)
        return self.index[key]

    def xml(self):
        fonts = "".join(
            f'<font>{"<b/>" if bold else ""}{"<i/>" if italic else ""}<sz val="{size}"/><name val="{layout.FONT}"/>'
            '<family val="2"/><charset val="204"/></font>' for size, bold, italic in SHEET_FONTS)

        def edge(name, style):
            return f'<{name} style="{style}"><color rgb="FF000000"/></{name}>' if style else f"<{name}/>"

        borders_xml = "".join(
            "<border>" + edge("left", l) + edge("right", r) + edge("top", t) + edge("bottom", b) + "<diagonal/></border>"
            for l, r, t, b in self.borders)
        xfs = []
        for font, border, horizontal, vertical, wrap in self.xfs:
            align = ""
            if horizontal or vertical or wrap:
                attrs = ""
                if horizontal:
                    attrs += f' horizontal="{horizontal}"'
                if vertical:
                    attrs += f' vertical="{vertical}"'
                if wrap:
                    attrs += ' wrapText="1"'
                align = f"<alignment{attrs}/>"
            apply = ' applyFont="1" applyBorder="1" applyAlignment="1"'
            xfs.append(f'<xf numFmtId="0" fontId="{font}" fillId="0" borderId="{border}" xfId="0"{apply}>{align}</xf>')
        return (DECL + f'<styleSheet xmlns="{S_NS}">'
                f'<fonts count="{len(SHEET_FONTS)}">{fonts}</fonts>'
                '<fills count="2"><fill><patternFill patternType="none"/></fill>'
                '<fill><patternFill patternType="gray125"/></fill></fills>'
                f'<borders count="{len(self.borders)}">{borders_xml}</borders>'
                '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                f'<cellXfs count="{len(xfs)}">{"".join(xfs)}</cellXfs>'
                '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
                '</styleSheet>')


def frame_edges(first_row, last_row, half, left=None, right=None, value=False):
    """The border edges of a cell by its place in its half: the frame of the half, the cut
    line between the halves and, under a value, the line it is written on."""
    top = ("medium" if half == 0 else "dashed") if first_row else None
    bottom = ("dashed" if half == 0 else "medium") if last_row else None
    if value:
        bottom = "thin"
    return (left, right, top, bottom)


def worksheet(name, styles, strings):
    widths = layout.SHEET_COLUMNS_MM[name]
    last_col = len(widths)
    half_rows = layout.SHEET_HALF[name]
    per_half = len(half_rows)
    cells = {}  # (row, col) -> (style, text)
    merges = []
    for half in range(2):
        titles = ("Извещение", "Квитанция")
        base = half * per_half
        for index, entries in enumerate(half_rows):
            row = base + index + 1
            first, last = index == 0, index == per_half - 1
            # Column A.
            cells[(row, 1)] = (styles.get(4, frame_edges(first, last, half, "medium", "medium"), "center",
                                          "top" if index < layout.SHEET_CASHIER_SPLIT else "bottom"), None)
            filled = set()
            for kind, c1, c2, text in entries:
                a, b = col_index(c1), col_index(c2)
                for col in range(a, b + 1):
                    filled.add(col)
                    font = {"value": 1, "label": 2, "caption": 3, "title": 5}[kind]
                    horizontal = {"value": "left", "label": "left", "caption": "center", "title": "right"}[kind]
                    edges = frame_edges(first, last, half, None, "medium" if col == last_col else None,
                                        kind == "value")
                    vertical = "center" if kind in ("caption", "title") else "bottom"
                    style = styles.get(font, edges, horizontal, vertical, kind == "caption")
                    cells[(row, col)] = (style, text if col == a and text else None)
                if b > a:
                    merges.append(f"{c1}{row}:{c2}{row}")
            for col in range(2, last_col + 1):
                if col not in filled:
                    edges = frame_edges(first, last, half, None, "medium" if col == last_col else None)
                    cells[(row, col)] = (styles.get(0, edges), None)
        top = base + 1
        split = base + layout.SHEET_CASHIER_SPLIT
        cells[(top, 1)] = (cells[(top, 1)][0], titles[half])
        cells[(split + 1, 1)] = (cells[(split + 1, 1)][0], "Кассир")
        merges.append(f"A{top}:A{split}")
        merges.append(f"A{split + 1}:A{base + per_half}")

    rows_xml = []
    height_pt = layout.SHEET_ROW_MM * 72 / 25.4
    for row in range(1, 2 * per_half + 1):
        cs = []
        for col in range(1, last_col + 1):
            style, text = cells[(row, col)]
            ref = f"{col_letter(col)}{row}"
            if text:
                if text not in strings:
                    strings.append(text)
                cs.append(f'<c r="{ref}" s="{style}" t="s"><v>{strings.index(text)}</v></c>')
            else:
                cs.append(f'<c r="{ref}" s="{style}"/>')
        rows_xml.append(f'<row r="{row}" ht="{height_pt:.2f}" customHeight="1">{"".join(cs)}</row>')

    # Column width in characters of the default font: about 1.9 mm per character.
    cols = "".join(f'<col min="{i}" max="{i}" width="{mm / 1.9:.2f}" customWidth="1"/>'
                   for i, mm in enumerate(widths, start=1))
    margin_in = layout.MARGIN_MM / 25.4
    return (DECL + f'<worksheet xmlns="{S_NS}" xmlns:r="{R_NS}">'
            '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>'
            f'<dimension ref="A1:{col_letter(last_col)}{2 * per_half}"/>'
            '<sheetViews><sheetView workbookViewId="0" showGridLines="0"/></sheetViews>'
            '<sheetFormatPr defaultRowHeight="15"/>'
            f'<cols>{cols}</cols><sheetData>{"".join(rows_xml)}</sheetData>'
            f'<mergeCells count="{len(merges)}">' + "".join(f'<mergeCell ref="{m}"/>' for m in merges) + "</mergeCells>"
            '<printOptions horizontalCentered="1"/>'
            f'<pageMargins left="{margin_in:.3f}" right="{margin_in:.3f}" top="{margin_in:.3f}" bottom="{margin_in:.3f}"'
            ' header="0" footer="0"/>'
            '<pageSetup paperSize="9" orientation="portrait" fitToWidth="1" fitToHeight="1"/>'
            '</worksheet>')


def make_xlsx(path):
    styles = SheetStyles()
    strings = []
    names = ["lic", "obor"]
    sheets = [worksheet(name, styles, strings) for name in names]
    last_rows = {name: 2 * len(layout.SHEET_HALF[name]) for name in names}
    last_cols = {name: col_letter(len(layout.SHEET_COLUMNS_MM[name])) for name in names}
    workbook = (DECL + f'<workbook xmlns="{S_NS}" xmlns:r="{R_NS}">'
                '<bookViews><workbookView activeTab="0"/></bookViews><sheets>'
                + "".join(f'<sheet name="{n}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, n in enumerate(names))
                + "</sheets><definedNames>"
                + "".join(f'<definedName name="_xlnm.Print_Area" localSheetId="{i}">'
                          f"{n}!$A$1:${last_cols[n]}${last_rows[n]}</definedName>" for i, n in enumerate(names))
                + "".join(f'<definedName name="{name}">{layout.SHEET_QR_SHEET}!$A${half * len(layout.SHEET_HALF[layout.SHEET_QR_SHEET]) + row}'
                          "</definedName>" for half, (name, row) in enumerate(layout.SHEET_QR_NAMES))
                + "</definedNames></workbook>")
    shared = (DECL + f'<sst xmlns="{S_NS}" count="{len(strings)}" uniqueCount="{len(strings)}">'
              + "".join(f'<si><t xml:space="preserve">{escape(s)}</t></si>' for s in strings) + "</sst>")
    n = len(names)
    workbook_rels = (DECL + f'<Relationships xmlns="{PKG_RELS_NS}">'
                     + "".join(f'<Relationship Id="rId{i + 1}" Type="{REL_BASE}worksheet" Target="worksheets/sheet{i + 1}.xml"/>'
                               for i in range(n))
                     + f'<Relationship Id="rId{n + 1}" Type="{REL_BASE}styles" Target="styles.xml"/>'
                     + f'<Relationship Id="rId{n + 2}" Type="{REL_BASE}sharedStrings" Target="sharedStrings.xml"/>'
                     + "</Relationships>")
    content_types = (DECL + f'<Types xmlns="{CT_NS}">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/>'
                     '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                     + "".join(f'<Override PartName="/xl/worksheets/sheet{i + 1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                               for i in range(n))
                     + '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
                     '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                     '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
                     '</Types>')
    rels = (DECL + f'<Relationships xmlns="{PKG_RELS_NS}">'
            f'<Relationship Id="rId1" Type="{REL_BASE}officeDocument" Target="xl/workbook.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
            '</Relationships>')
    parts = [("[Content_Types].xml", content_types), ("_rels/.rels", rels),
             ("docProps/core.xml", core_properties("ПД-4сб (налог): лицевая и оборотная стороны")),
             ("xl/workbook.xml", workbook), ("xl/_rels/workbook.xml.rels", workbook_rels)]
    parts += [(f"xl/worksheets/sheet{i + 1}.xml", s) for i, s in enumerate(sheets)]
    parts += [("xl/styles.xml", styles.xml()), ("xl/sharedStrings.xml", shared)]
    write_package(path, parts)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if sys.argv[1:] == ["--check"]:
        import tempfile
        with tempfile.TemporaryDirectory() as out:
            make_docx(os.path.join(out, "pd4n.pd4"))
            make_xlsx(os.path.join(out, "pd4.pd4"))
            stale = []
            for name in ("pd4n.pd4", "pd4.pd4"):
                with open(os.path.join(out, name), "rb") as fresh, open(os.path.join(here, name), "rb") as committed:
                    if fresh.read() != committed.read():
                        stale.append(name)
        if stale:
            print("out of date with layout.py: " + ", ".join(stale) + " (run maketemplates.py)")
            return 1
        return 0
    out = sys.argv[1] if len(sys.argv) > 1 else here
    make_docx(os.path.join(out, "pd4n.pd4"))
    make_xlsx(os.path.join(out, "pd4.pd4"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

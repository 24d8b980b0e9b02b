"""The layout of the two print templates of Kvitor, the bank form "ПД-4сб (налог)".

This file is the readable description; maketemplates.py turns it into pd4n.pd4 (a DOCX)
and pd4.pd4 (an XLSX). Change the layout here and run `python3 maketemplates.py`.

Word template
-------------
The whole form is the first table of the document. Each half (upper "Извещение", lower
"Квитанция") has 23 rows; the lower half repeats the upper one 23 rows further down.
Column 1 of every row is the cashier column, vertically merged over the half.
The rest of a row is measured in UNITS, 40 to a row; every cell names its width in units.

Cell kinds:
  value    the program writes a whole value here; the value sits on a line
  box      one character of a code, a small square with a frame
  label    printed text in front of a value
  caption  the small printed text under a value
  gap      empty space
"""

# Page: A4 portrait, margins in millimetres.
PAGE_MM = (210, 297)
MARGIN_MM = 10

# Word: the cashier column and the gap after it, in millimetres; the rest of the row is
# divided into UNITS equal units.
WORD_CASHIER_MM = 42
WORD_SPACER_MM = 2
UNITS = 40

# Row heights in millimetres by the kind of row.
ROW_MM = {"value": 8.0, "box": 4.2, "caption": 3.5, "thin": 2.5, "title": 7.0, "sign": 10.0}

# One half of the word template: (row kind, [cells after the spacer]). A cell is
# (kind, units, text). The comment names the cells the program writes, counted as the
# word processor counts them (1 = cashier column, 2 = spacer).
def boxes(n):
    return [("box", 1, "")] * n

WORD_HALF = [
    # 1: the form's name
    ("title", [("title", 40, "Форма № ПД-4сб (налог)")]),
    # 2: cell 3 recipient's name
    ("value", [("value", 40, "")]),
    ("caption", [("caption", 40, "(наименование получателя платежа)")]),
    # 4: cells 3-12 recipient's INN, 13-15 between, 16-26 OKATO
    ("box", boxes(10) + [("gap", 1, ""), ("gap", 8, ""), ("gap", 1, "")] + boxes(11) + [("gap", 9, "")]),
    ("caption", [("caption", 10, "(ИНН получателя платежа)"), ("gap", 10, ""),
                 ("caption", 11, "(код ОКТМО)"), ("gap", 9, "")]),
    # 6: cells 3-22 recipient's account, 24 bank's name
    ("box", boxes(20) + [("gap", 1, ""), ("value", 19, "")]),
    ("caption", [("caption", 20, "(номер счета получателя платежа)"), ("gap", 1, ""),
                 ("caption", 19, "(наименование банка)")]),
    # 8: cell 3 label, 4-12 BIK, 13 label, 14-33 correspondent account
    ("box", [("label", 2, "БИК")] + boxes(9) + [("label", 9, "Кор./сч.")] + boxes(20)),
    ("thin", [("gap", 40, "")]),
    # 10: cell 3 kind of payment, 5 budget classification code
    ("value", [("value", 22, ""), ("gap", 1, ""), ("value", 17, "")]),
    ("caption", [("caption", 22, "(наименование платежа)"), ("gap", 1, ""),
                 ("caption", 17, "(код бюджетной классификации)")]),
    # 12: cell 4 payer's name
    ("value", [("label", 9, "Плательщик (Ф.И.О.)"), ("value", 31, "")]),
    ("thin", [("gap", 40, "")]),
    # 14: cell 4 payer's address
    ("value", [("label", 9, "Адрес плательщика"), ("value", 31, "")]),
    ("thin", [("gap", 40, "")]),
    # 16: cells 4-15 payer's INN, 17-36 payer's personal account
    ("box", [("label", 2, "ИНН")] + boxes(12) + [("label", 6, "№ л/сч.")] + boxes(20)),
    ("caption", [("gap", 2, ""), ("caption", 12, "(ИНН плательщика)"), ("gap", 6, ""),
                 ("caption", 20, "(№ лицевого счета плательщика)")]),
    # 18: cell 4 payment term, 6 amount of the tax
    ("value", [("label", 7, "Платеж по сроку"), ("value", 9, ""),
               ("label", 10, "Сумма налога (сбора)"), ("value", 14, "")]),
    ("thin", [("gap", 40, "")]),
    # 20: cell 4 penalty, 6 fine, 8 total
    ("value", [("label", 3, "Пеня"), ("value", 7, ""), ("label", 3, "Штраф"), ("value", 7, ""),
               ("label", 8, "Итого к уплате"), ("value", 12, "")]),
    ("thin", [("gap", 40, "")]),
    # 22: the payer signs and dates
    ("sign", [("gap", 2, ""), ("value", 18, ""), ("gap", 4, ""), ("value", 16, "")]),
    ("caption", [("gap", 2, ""), ("caption", 18, "(подпись плательщика)"), ("gap", 4, ""),
                 ("caption", 16, "(дата)")]),
]

# The cashier column of each half: (title, first row of "Кассир" counted from 1 in the half).
WORD_CASHIER = {"upper": "Извещение", "lower": "Квитанция", "cashier": "Кассир", "cashier_row": 12}

# The payment QR code of each half goes to a bookmark in the cashier column, in an empty
# paragraph above "Кассир": (upper half, lower half).
WORD_QR_BOOKMARKS = ("QrUpper", "QrLower")

# Fonts in points.
FONT = "Arial"
# "boxvalue": a name in a row of boxes (the bank's), two lines of it where it is long.
FONT_PT = {"value": 10, "boxvalue": 7.5, "box": 9, "label": 7.5, "caption": 6, "title": 8,
           "cashier": 11}

# Spreadsheet template
# --------------------
# Two worksheets, "lic" (front side) and "obor" (back side), 13 rows per half; the lower
# half repeats the upper one 13 rows further down. Column A is the cashier column.
# Column widths in millimetres, columns A.. in order.
SHEET_COLUMNS_MM = {
    "lic": [38, 10, 10, 12, 12, 12, 10, 10, 12, 10, 12, 14, 14, 14],
    "obor": [38, 25, 8, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 12],
}
SHEET_ROW_MM = 7.5

# One half of each sheet: per row, a list of (kind, first column, last column, text).
# A "value" range starts at the cell the program writes.
SHEET_HALF = {
    "lic": [
        [("title", "B", "N", "Форма № ПД-4сб (налог)  ·  лицевая сторона")],
        [("label", "B", "K", "Получатель платежа (наименование)"), ("value", "L", "N", "")],  # l2
        [("value", "C", "N", "")],  # c3
        [("label", "B", "H", "Код ОКТМО"), ("value", "I", "N", "")],  # i4
        [("label", "B", "D", "ИНН получателя"), ("value", "E", "N", "")],  # e5
        [("label", "B", "J", "Номер счета получателя платежа"), ("value", "K", "N", "")],  # k6
        [("label", "B", "E", "Наименование банка"), ("value", "F", "N", "")],  # f7
        [("value", "C", "N", "")],  # c8
        [("label", "B", "C", "БИК"), ("value", "D", "H", ""),  # d9
         ("label", "I", "K", "Кор./сч."), ("value", "L", "N", "")],  # l9
        [("label", "B", "F", "Наименование платежа"), ("value", "G", "N", "")],  # g10
        [("value", "C", "N", "")],  # c11
        [("label", "B", "I", "Код бюджетной классификации"), ("value", "J", "N", "")],  # j12
        [("caption", "B", "N", "(реквизиты получателя платежа; данные плательщика — на оборотной стороне)")],
    ],
    "obor": [
        [("label", "B", "D", "Плательщик (Ф.И.О.)"), ("value", "E", "N", "")],  # e1
        [("value", "B", "N", "")],  # b2
        [("label", "B", "C", "Адрес плательщика"), ("value", "D", "N", "")],  # d3
        [("value", "B", "N", "")],  # b4
        [("label", "B", "C", "ИНН плательщика"), ("value", "D", "N", "")],  # d5
        [("label", "B", "F", "№ лицевого счета плательщика"), ("value", "G", "N", "")],  # g6
        [("label", "B", "B", "Платеж по сроку"), ("value", "C", "N", "")],  # c7
        [("label", "B", "E", "Сумма налога (сбора)"), ("value", "F", "N", "")],  # f8
        [("label", "B", "D", "Пеня"), ("value", "E", "N", "")],  # e9
        [("label", "B", "D", "Штраф"), ("value", "E", "N", "")],  # e10
        [("label", "B", "D", "Итого к уплате"), ("value", "E", "N", "")],  # e11
        [("label", "B", "C", "Подпись плательщика"), ("value", "D", "H", ""),
         ("label", "I", "J", "Дата"), ("value", "K", "N", "")],
        [("caption", "B", "N", "(оборотная сторона: данные плательщика и суммы платежа)")],
    ],
}

# The cashier column of a sheet: the first rows carry the half's title, the rest "Кассир".
SHEET_CASHIER_SPLIT = 6

# The payment QR code of each half of "lic" goes over the cashier column, at the cell a
# defined name designates: (name, row in the half counted from 1), the first row of
# "Кассир".
SHEET_QR_NAMES = (("QrUpper", SHEET_CASHIER_SPLIT + 1), ("QrLower", SHEET_CASHIER_SPLIT + 1))
SHEET_QR_SHEET = "lic"

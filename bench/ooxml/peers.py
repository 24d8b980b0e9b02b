#!/usr/bin/python3
"""The same fills as the built-in engine's benchmark, done the way a user might script them
with python-docx and openpyxl. Reads the operations from a JSON file, fills each template
the given number of times and prints the median seconds of one fill (template opened,
cells written, filled copy saved), measured inside the interpreter.

    peers.py OPERATIONS.json OUT_DIR ITERATIONS
"""

import json
import statistics
import sys
import time

import docx
import docx.table
import openpyxl


def fill_word(template, writes, out):
    with open(template, "rb") as f:  # a file object: the library would refuse the .pd4 name
        document = docx.Document(f)
    table = document.tables[0]
    rows = table.rows
    for row, column, text in writes:
        # python-docx counts grid columns; the word processor counts the cells of the row.
        tc = rows[row - 1]._tr.tc_lst[column - 1]
        docx.table._Cell(tc, table).text = text
    document.save(out)


def fill_sheet(template, sheet, operations, out):
    with open(template, "rb") as f:
        book = openpyxl.load_workbook(f)
    active = book[sheet]
    book.active = active
    for other in book.worksheets:
        if other is not active:
            other.sheet_state = "hidden"
    for address, append, text in operations:
        cell = active[address.upper()]
        if append:
            current = cell.value
            value = ("" if current is None else str(current)) + " " + text
            quoted = False
        elif text.startswith("'"):
            value, quoted = text[1:], True
        else:
            value, quoted = text, False
        cell.value = value
        cell.data_type = "s"
        if quoted:
            cell.quotePrefix = True
    book.save(out)


def median_seconds(action, iterations):
    times = []
    for _ in range(iterations):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    job = json.load(open(sys.argv[1], encoding="utf-8"))
    out_dir = sys.argv[2]
    iterations = int(sys.argv[3])
    result = {
        "docx": median_seconds(lambda: fill_word(job["word_template"], job["word"], out_dir + "/peer.docx"), iterations),
    }
    for sheet in ("lic", "obor"):
        result[sheet] = median_seconds(
            lambda: fill_sheet(job["sheet_template"], sheet, job[sheet], out_dir + f"/peer-{sheet}.xlsx"), iterations)
    print(json.dumps(result))


if __name__ == "__main__":
    main()

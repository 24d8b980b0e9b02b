#pragma once

#include "office/office.h"
#include "printing/printvalues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kvitor {

// The rows of the word template that hold per-character items of WordCellMap, upper and
// lower half, in map order without repeats.
QList<int> boxRows();

// How many boxes the row offers a per-character item that starts at cell `first`
// (from 1): the cells from there along the row that hold no text and look as the first
// one does (width, span, frame), up to the first cell of another item of the map or the
// row's end. 0 when the row has no such cell.
int boxCount(const QList<TemplateCell>& row, int first, const QList<int>& otherStarts);

// One Russian sentence for each per-character value that is longer than the boxes the
// template `templateName` offers it (the fewer of both halves), naming the value's caption,
// its length and the number of boxes. Empty when everything fits.
QStringList boxProblems(const TemplateRows& rows, const PrintValues& values,
                        QStringView templateName);

} // namespace kvitor

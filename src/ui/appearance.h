#pragma once

#include <QIcon>

class QCoreApplication;

// How the program looks and speaks beyond its own windows: its icon, and Qt's own texts
// (the buttons of message boxes, the context menu of a box) in Russian.
namespace kvitor {

// The icon of Квитор, drawn for each size from 16 to 256 pixels.
QIcon programIcon();

// Installs Qt's Russian translation into the application, so that a question has "Да" and
// "Нет" and a box's context menu says "Копировать". It is looked for in the folder
// "translations" beside the executable first (where a Windows installation keeps it), then
// where this Qt keeps its own. Gives false, and changes nothing, when neither has it: the
// program then works with Qt's English texts.
bool installRussianQtTexts(QCoreApplication& app);

} // namespace kvitor

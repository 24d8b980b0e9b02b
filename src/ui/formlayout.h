#pragma once

#include <QFont>

class QFrame;
class QPushButton;
class QString;
class QWidget;

// How the windows were designed to look: their face and their command buttons and rules,
// placed in twips inside a parent.
namespace kvitor::formlayout {

// The size of the tax forms' controls and captions.
inline constexpr qreal controlPoints = 8.25;
// The size of the program's name in the About box.
inline constexpr qreal titlePoints = 13.5;
// The directory windows' captions were laid out for an 8-point font; a larger one would
// not fit them.
inline constexpr qreal directoryPoints = 8;

// The designed face, MS Sans Serif, at the given size. Where it is missing, faces of
// nearly its widths come before the system's default, so that captions fit their places.
QFont designedFont(qreal points, bool bold = false);

// The directory windows keep the system's face, at directoryPoints.
QFont directoryFont(const QFont& system);

// A command button with its object name and caption at its designed place. It is never
// a default button: Enter in a box presses nothing.
QPushButton* addButton(QWidget* parent, const QString& objectName, const QString& caption, int left,
                       int top, int width, int height);

// A sunken line, across when it is wider than high, else upright; at least 30 twips thick.
QFrame* addRule(QWidget* parent, int left, int top, int width, int height);

} // namespace kvitor::formlayout

#pragma once

#include "directories/directoryid.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

namespace kvitor {

// One text box of a directory window: the field of the record it edits and where it stands.
struct DirectoryBox {
    QString name;           // object name of the box ("Text1")
    QString caption;        // the caption label to its right, also used in messages
    int field = 0;          // position of the field in the record (0 is the key, never a box)
    QRect place;            // in twips, inside Frame1
    bool multiLine = false; // a wrapping box that accepts Enter
};

// A field whose text must be exactly this many characters long when a record is added.
struct LengthRule {
    int field = 0;
    int length = 0;
};

// A message box as the window shows it.
struct DirectoryMessage {
    enum class Icon { Error, Information };
    Icon icon = Icon::Error;
    QString caption;
    QString text;
};

// The buttons along the bottom, left to right. Each window numbers them its own way.
struct DirectoryButton {
    enum Role { Add, Save, Delete, Cancel, RoleCount };
    QString name;    // object name ("Command2")
    QString caption; // "Добавить"
    int left = 0;    // in twips
};

// Everything in which the three directory windows differ: their file and record, their
// boxes, their length rule, their messages and their layout. The behaviour is the same.
struct DirectoryDescription {
    DirectoryId id = DirectoryId::Banks;
    QString formName; // object name of the window ("Form1")
    QString caption;  // window caption
    QString fileName; // the record file in the program directory
    int fieldCount = 0;

    QList<DirectoryBox> boxes;     // from top to bottom
    QList<LengthRule> lengthRules; // every rule must hold for "Добавить"
    QString refusal;               // shown with "Ошибка!" when a length rule fails
    DirectoryMessage missingFile;  // shown when the window opens and its file is missing

    // Layout in twips. The size is the area inside the window's border and title bar.
    QSize size;
    QRect frame;       // Frame1 "Реквизиты"
    QRect list;        // List1
    int labelLeft = 0; // left of the caption labels, inside the frame
    int buttonTop = 0;
    int buttonWidth = 0;
    int buttonHeight = 375;
    std::array<DirectoryButton, DirectoryButton::RoleCount> buttons;
};

// The description of one of the three directory windows.
const DirectoryDescription& directoryDescription(DirectoryId id);

} // namespace kvitor

#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "directories/directorydescription.h"
#include "directories/directorylinesmodel.h"
#include "records/recordfile.h"

#include <QString>
#include <QStringList>

namespace kvitor {

// The behaviour of a directory window, shared by all three: the list as the working copy
// of the file, the texts of the boxes and the choice that ties them to one line. One
// method per event of the window; every message goes through the prompter.
//
// Beyond the plain algorithms it never deletes or overwrites a line the user has not
// chosen, never writes a field that would break the stored line, and after a failed write
// shows what the file really holds. A file whose lines hold a lone CR or LF (edited in
// another system) or that is saved as UTF-8 is shown but never written. Every write first
// checks that the file is still what the list was read from; when another program or
// another copy changed it meanwhile, nothing is written and the list shows the file
// again. The description and the prompter must outlive it.
class DirectoryEditor {
public:
    DirectoryEditor(const DirectoryDescription& description, const ProgramDir& dir,
                    Prompter& prompter);

    const DirectoryDescription& description() const { return m_description; }

    // The list: one row per line of the file, in file order.
    DirectoryLinesModel& model() { return m_model; }
    const QStringList& lines() const { return m_model.lines(); }

    // The texts of the boxes, by their position in description().boxes.
    const QStringList& boxTexts() const { return m_boxTexts; }
    void setBoxText(int box, const QString& text);

    // A line is chosen and not yet saved: "Сохранить" rewrites it from the boxes.
    bool lineChosen() const { return m_lineChosen; }
    // The list position of the last chosen line, kept when it is saved; -1 when no line
    // is chosen since the window opened or since the chosen line was deleted.
    int chosenIndex() const { return m_chosenIndex; }
    int chosenKey() const { return m_chosenKey; }
    // Whether the line at chosenIndex is still the one the user chose (as last saved):
    // the window highlights it only then, "Удалить" deletes it only then, and
    // "Сохранить" rewrites it only then and while lineChosen().
    bool choiceStillValid() const;
    // Ends the choice (the user took the highlight off the line); the boxes keep their texts.
    void endChoice();

    // Opening the window: empties the boxes, fills the list from the file (a missing file
    // gives the window's missing-file message) and clears the choice.
    void load();
    // A click on the list item at row. An item without ';' changes nothing.
    void clickLine(int row);
    // "Добавить": appends a record under the next key when the length rule holds and
    // every box can be stored, then reloads the list.
    void add();
    // "Сохранить": rewrites the chosen line from the boxes under its key, then the file.
    // Afterwards lineChosen() is false, so a second "Сохранить" changes no line, but the
    // saved line stays chosen for "Удалить". A refused or failed save keeps the choice as
    // it was, so a retry acts on it.
    void save();
    // "Удалить": after the user agrees, removes the chosen line (saved or not) and
    // rewrites the file; then no line is chosen. Without a chosen line it only says so.
    void remove();

    // Reloads the list from the file. False, after a message, when the file cannot be read;
    // the list is then empty and nothing is written from it until it is read again.
    bool reload();
    // Rewrites the file from the list. False, after a message, when that fails; the list
    // is then reloaded to show what the file holds.
    bool saveList();

private:
    QString filePath() const;
    void showError(const QString& text);
    // The position in description().boxes of the box that edits the field.
    int boxOfField(int field) const;
    // Shows why a box cannot be stored, if one cannot; true when all can.
    bool boxesStorable();
    // The record line of the boxes under the key.
    QString lineFromBoxes(int key) const;
    // False, after telling the user, when the list was not read from the file or the file
    // is in a foreign form (see FileForm), so that writing it could lose records.
    bool listMirrorsFile();
    // Shows why a write failed; for a file changed since it was read, also that the list
    // now shows the file again.
    void showWriteFailure(const WriteResult& result);

    const DirectoryDescription& m_description;
    ProgramDir m_dir;
    Prompter& m_prompter;
    DirectoryLinesModel m_model;
    QStringList m_boxTexts;
    bool m_listRead = false;
    FileForm m_form;   // of the file as last read
    FileStamp m_stamp; // of the file as last read or written

    bool m_lineChosen = false;
    int m_chosenIndex = -1;
    int m_chosenKey = 0;
    QString m_chosenLine; // the text of the chosen line as the list held it then
};

} // namespace kvitor

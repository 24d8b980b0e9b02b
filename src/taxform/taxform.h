#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "records/recordfile.h"
#include "taxform/paymentform.h"

#include <QLocale>
#include <QString>
#include <QStringListModel>

#include <array>

namespace kvitor {

// The drop-down lists of a tax form window.
enum class DropDown {
    Recipients,  // Combo1, from polplat.pd4
    Banks,       // Combo2, from bank.pd4
    PaymentTypes // Combo3, from vidplat.pd4
};

// The caption beside a text box, as the messages name the box.
QString boxCaption(PaymentText box);

// The sizes that the resize rule gives a window of the outer size W x H (twips, frame
// and title bar included): Frame1 and List1 W - 350 wide, List1 H - 5040 - 550 high.
// A size the rule would make negative is 0.
struct TaxFormLayout {
    int requisitesWidth;
    int registerWidth;
    int registerHeight;
    friend bool operator==(const TaxFormLayout&, const TaxFormLayout&) = default;
};
TaxFormLayout layoutFor(int outerWidth, int outerHeight);

// The behaviour of the tax form windows Form5 and Form4: their inputs, the register
// list, the choice of a stored document and one method per event. The lists are item
// models that views can show directly; the prompter shows every message.
class TaxForm final {
public:
    // The locale reads and writes the amounts of "S".
    TaxForm(ProgramDir dir, Prompter& prompter, PrintHandler& printer,
            QLocale locale = QLocale::system());
    TaxForm(const TaxForm&) = delete;
    TaxForm& operator=(const TaxForm&) = delete;

    // Opening: resets the inputs, fills Combo2, Combo1 and Combo3 (one item per line of
    // its file, "key) name", the first chosen; a missing file gives its message and an
    // empty list), then reads the register; no document is selected. Files in a foreign
    // form (lone CR or LF line ends, UTF-8) are shown and named in one message.
    void load();

    // A register item was selected: brings the document back step by step; the first
    // step that fails ends it, keeping what earlier steps set. An item that holds a lone
    // CR or LF is several documents run together: it is refused with a message. A position that
    // names no drop-down item shows "Нет данных по банку!"; other failures end silently.
    void selectItem(int row);

    // "Добавить": appends the document in the inputs to the register and reloads the
    // list. Refuses, naming the box, a text that a register line cannot hold; refuses a
    // register in a foreign form, and one changed since the list was read (the list then
    // shows the file again). The selected document stays selected while the reloaded list
    // still holds it at its place.
    void add();

    // "Удалить": after the question, removes the selected document and rewrites the
    // register; ends the selection. Without a selected document it only says so; a
    // register in a foreign form (lone CR or LF, UTF-8) is not changed, nor one changed
    // since the list was read (the list then shows the file again). A failed rewrite keeps
    // the document in the list and selected, so a retry acts on it.
    void remove();

    // The user took the highlight off the selected document: none is selected.
    void deselect() { m_documentSelected = false; }

    // "S": Text9 := (Text6 + Text7) + Text8. An unreadable amount or a sum out of range
    // leaves Text9 as it was and names the box.
    void sum();

    // A print button: hands the request of printRequest() to the print handler.
    void print(PrintButton button);

    // What a press of the button prints: the chosen items as the lists show them, with
    // their keys, the texts with their line breaks made CR LF, the preview switch now and
    // a way to read it again later.
    PrintRequest printRequest(PrintButton button) const;

    // What the user typed or chose. A position outside -1 .. count - 1 is ignored.
    void choose(DropDown list, int position);
    void setText(PaymentText box, const QString& text);
    void setPreview(bool checked) { m_preview = checked; }

    // The items of a drop-down list and the position chosen in it (-1: none).
    QStringListModel& items(DropDown list) { return m_lists[index(list)].items; }
    int itemCount(DropDown list) const { return m_lists[index(list)].items.rowCount(); }
    int position(DropDown list) const { return m_lists[index(list)].position; }
    // Counts the times the form itself set the list's position (opening, bringing a
    // document back), not the user's choices: a window shows the position again when it
    // changed, and otherwise leaves what the user typed into the edit field.
    int positionsSet(DropDown list) const { return m_lists[index(list)].positionsSet; }

    // List1, one item per register line.
    QStringListModel& registerList() { return m_register; }
    int registerCount() const { return m_register.rowCount(); }
    QString registerItem(int row) const;

    // The position of the register item last selected, and whether it still names the
    // document the user selected (not after opening, a deletion, a click on an item that
    // is no document, or a reload that put another line at that place).
    int chosenIndex() const { return m_chosenIndex; }
    bool documentSelected() const;

    int recipientIndex() const { return position(DropDown::Recipients); }
    int bankIndex() const { return position(DropDown::Banks); }
    int paymentTypeIndex() const { return position(DropDown::PaymentTypes); }
    // The box's text as it stands.
    QString text(PaymentText box) const;
    // Check1 "Просмотр".
    bool previewChecked() const { return m_preview; }

private:
    struct List {
        QStringListModel items;
        QStringList keys; // field 0 of each item's directory line
        int position = -1;
        int positionsSet = 0;
    };
    static constexpr std::size_t index(DropDown list) { return std::size_t(list); }
    static constexpr std::size_t index(PaymentText box) { return std::size_t(box) - 1; }

    // Adds to notes what is foreign in the file's form, if anything.
    void fillList(DropDown list, QStringView fileName, const QString& missingMessage,
                  QStringList& notes);
    // Obnovit: the list from the file; a read failure is reported and keeps the list.
    // Gives the note to show when the register has just turned out to be in a foreign
    // form, or an empty text.
    QString reloadRegister();
    // Shows why a write of the register failed; for a file changed since it was read,
    // also reloads the list and says so.
    void showWriteFailure(const WriteResult& result);

    ProgramDir m_dir;
    Prompter& m_prompter;
    PrintHandler& m_printer;
    QLocale m_locale;

    std::array<List, 3> m_lists;
    std::array<QString, 9> m_texts;
    bool m_preview = false;
    QStringListModel m_register;
    FileStamp m_registerStamp; // of the register as last read or written
    FileForm m_registerForm;
    int m_chosenIndex = 0;
    bool m_documentSelected = false;
    QString m_chosenLine; // the selected document's line as the list held it then
};

// The text with every LF that no CR precedes made CR LF.
QString withCrLf(const QString& text);

} // namespace kvitor

#include "directories_ui/directorywindow.h"

#include "directories/directoryeditor.h"
#include "directories/fieldchecks.h"
#include "ui/checkhint.h"
#include "ui/childwindow.h"
#include "ui/formlayout.h"
#include "ui/geometry.h"
#include "ui/textboxes.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// The height of a one-line box; taller single-line boxes show their text at the top.
constexpr int singleLineHeight = 285;

// A directory window: its controls built from the description, its events forwarded to
// the editor, and the boxes and the list's selection kept in step with the editor. The
// highlighted line is always the chosen one, so that what the user sees highlighted is what
// "Удалить" deletes and, until it is saved, what "Сохранить" rewrites; the list's current item
// (the keyboard's place) may stand elsewhere, on a line that could not be chosen.
class DirectoryWindow final : public ChildWindow {
    Q_OBJECT
public:
    DirectoryWindow(const DirectoryDescription& description, const ProgramDir& dir,
                    Prompter& prompter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the controls in their tab order: the boxes in their frame, the list, the buttons.
    void build();
    void addBoxes(QGroupBox* frame);
    void addCheckHints();
    void addList(QWidget* form);
    void addButtons(QWidget* form);
    void boxesToEditor();
    void editorToBoxes();
    // Highlights the chosen line, or none, and puts the current item at the row given, or
    // at the chosen line when the row is -1.
    void showChoice(int currentRow = -1);
    void choose(int row);
    void lineClicked(const QModelIndex& index);
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void addClicked();
    void saveClicked();
    void deleteClicked();

    const DirectoryDescription& m_description;
    DirectoryEditor m_editor;
    QList<QWidget*> m_boxes;
    QListView* m_list = nullptr;
    bool m_showingChoice = false;
    bool m_chosenByThisPress = false;
};

DirectoryWindow::DirectoryWindow(const DirectoryDescription& description, const ProgramDir& dir,
                                 Prompter& prompter)
    : ChildWindow(description.formName, description.caption, Frame::FixedSingle,
                  description.size.width(), description.size.height())
    , m_description(description)
    , m_editor(description, dir, prompter) {
    build();
    m_editor.load();
    editorToBoxes();
    showChoice();
}

void DirectoryWindow::build() {
    QWidget* form = content();
    form->setFont(formlayout::directoryFont(form->font()));
    const QRect frameRect = m_description.frame;

    auto* frame = new QGroupBox(u"Реквизиты"_s, form);
    frame->setObjectName(u"Frame1"_s);
    twips::place(frame, frameRect.x(), frameRect.y(), frameRect.width(), frameRect.height());
    addBoxes(frame);
    addCheckHints();
    addList(form);
    addButtons(form);
}

void DirectoryWindow::addBoxes(QGroupBox* frame) {
    const QRect frameRect = m_description.frame;
    const int labelWidth = frameRect.width() - m_description.labelLeft - 45;
    for (int i = 0; i < m_description.boxes.size(); ++i) {
        const DirectoryBox& box = m_description.boxes[i];
        QWidget* widget = nullptr;
        if (box.multiLine) {
            auto* edit = new QPlainTextEdit(frame);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setTabChangesFocus(true);
            // Like the designed box: no scroll bars, and room for two lines of a long name.
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->document()->setDocumentMargin(2);
            widget = edit;
        } else {
            auto* edit = new QLineEdit(frame);
            textbox::allowAnyLength(edit);
            if (box.place.height() > singleLineHeight)
                edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = edit;
        }
        widget->setObjectName(box.name);
        twips::place(widget, box.place.x(), box.place.y(), box.place.width(), box.place.height());
        m_boxes.append(widget);

        auto* label = new QLabel(box.caption, frame);
        label->setObjectName(box.name + u"Label"_s);
        label->setWordWrap(true);
        label->setBuddy(widget);
        // A caption too long for the box's height may take the room down to the next line.
        int labelHeight = box.place.height();
        const int needed = twips::fromPixels(label->heightForWidth(twips::toPixels(labelWidth)));
        const bool fits = needed <= labelHeight;
        if (!fits && i + 1 < m_description.boxes.size())
            labelHeight = m_description.boxes[i + 1].place.y() - box.place.y() - 90;
        label->setAlignment(Qt::AlignLeft | (fits ? Qt::AlignVCenter : Qt::AlignTop));
        twips::place(label, m_description.labelLeft, box.place.y(), labelWidth, labelHeight);

        if (i + 1 < m_description.boxes.size()) {
            const QRect next = m_description.boxes[i + 1].place;
            const int middle = (box.place.y() + box.place.height() + next.y()) / 2;
            QFrame* line =
                formlayout::addRule(frame, 120, middle - 15, frameRect.width() - 240, 30);
            line->setObjectName(u"Line%1"_s.arg(i + 1));
        }
    }
}

void DirectoryWindow::addCheckHints() {
    // A quiet hint on each box whose field has a public check rule; it never stops anything.
    const auto boxOfField = [this](int field) -> QWidget* {
        for (int i = 0; i < m_description.boxes.size(); ++i) {
            if (m_description.boxes[i].field == field)
                return m_boxes[i];
        }
        return nullptr;
    };
    for (const FieldCheck& check : fieldChecks(m_description.id))
        attachCheckHint(boxOfField(check.field), check.rule, boxOfField(check.bikField));
}

void DirectoryWindow::addList(QWidget* form) {
    m_list = new QListView(form);
    m_list->setObjectName(u"List1"_s);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(&m_editor.model());
    const QRect listRect = m_description.list;
    twips::place(m_list, listRect.x(), listRect.y(), listRect.width(), listRect.height());
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, &DirectoryWindow::lineClicked);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DirectoryWindow::selectionChanged);
}

void DirectoryWindow::addButtons(QWidget* form) {
    QPushButton* buttons[DirectoryButton::RoleCount] = {};
    for (int role = 0; role < DirectoryButton::RoleCount; ++role) {
        const DirectoryButton& design = m_description.buttons[role];
        buttons[role] = formlayout::addButton(form, design.name, design.caption, design.left,
                                              m_description.buttonTop, m_description.buttonWidth,
                                              m_description.buttonHeight);
    }
    connect(buttons[DirectoryButton::Add], &QPushButton::clicked, this,
            &DirectoryWindow::addClicked);
    connect(buttons[DirectoryButton::Save], &QPushButton::clicked, this,
            &DirectoryWindow::saveClicked);
    connect(buttons[DirectoryButton::Delete], &QPushButton::clicked, this,
            &DirectoryWindow::deleteClicked);
    connect(buttons[DirectoryButton::Cancel], &QPushButton::clicked, this, &DirectoryWindow::close);
    setCancelButton(buttons[DirectoryButton::Cancel]);
}

void DirectoryWindow::boxesToEditor() {
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(m_boxes[i])) {
            m_editor.setBoxText(i, textbox::toStored(edit));
        } else {
            m_editor.setBoxText(i, qobject_cast<QLineEdit*>(m_boxes[i])->text());
        }
    }
}

void DirectoryWindow::editorToBoxes() {
    for (int i = 0; i < m_boxes.size(); ++i) {
        const QString& text = m_editor.boxTexts().at(i);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(m_boxes[i])) {
            textbox::show(edit, text);
        } else {
            auto* line = qobject_cast<QLineEdit*>(m_boxes[i]);
            if (line->text() != text) {
                line->setText(text);
                line->setCursorPosition(0); // show the text from its start
            }
        }
    }
}

void DirectoryWindow::showChoice(int currentRow) {
    // A selection made here is not a click.
    m_showingChoice = true;
    QItemSelectionModel* selection = m_list->selectionModel();
    const DirectoryLinesModel& model = m_editor.model();
    const QModelIndex chosen =
        m_editor.choiceStillValid() ? model.index(m_editor.chosenIndex()) : QModelIndex();
    if (chosen.isValid())
        selection->select(chosen, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
    // The arrow keys go on from the current item: from the line last clicked even when it
    // could not be chosen, so that they never get stuck on such a line.
    const QModelIndex current = currentRow >= 0 ? model.index(currentRow) : chosen;
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_showingChoice = false;
}

void DirectoryWindow::choose(int row) {
    m_editor.clickLine(row);
    editorToBoxes();
    showChoice(row);
}

bool DirectoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_chosenByThisPress = false;
    return ChildWindow::eventFilter(watched, event);
}

// A line is chosen when the selection moves to it (by the mouse or the arrow keys) and when
// the already selected line is clicked again, but once for each click.
void DirectoryWindow::lineClicked(const QModelIndex& index) {
    if (m_chosenByThisPress || !index.isValid())
        return;
    choose(index.row());
}

void DirectoryWindow::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    if (m_showingChoice)
        return;
    if (selected.indexes().isEmpty()) {
        if (deselected.indexes().isEmpty())
            return;
        // The user took the highlight off the line (Ctrl and a click): nothing is chosen.
        m_chosenByThisPress = true;
        m_editor.endChoice();
        showChoice(m_list->currentIndex().row());
        return;
    }
    m_chosenByThisPress = true;
    choose(selected.indexes().first().row());
}

void DirectoryWindow::addClicked() {
    boxesToEditor();
    m_editor.add();
    showChoice();
}

void DirectoryWindow::saveClicked() {
    boxesToEditor();
    m_editor.save();
    showChoice();
}

void DirectoryWindow::deleteClicked() {
    // Removing the row makes the list select the next one; that is no choice of the user's,
    // and the boxes keep their texts.
    m_showingChoice = true;
    m_editor.remove();
    m_showingChoice = false;
    showChoice();
}

} // namespace

QMdiSubWindow* createDirectoryWindow(DirectoryId id, const ProgramDir& dir, Prompter& prompter) {
    return new DirectoryWindow(directoryDescription(id), dir, prompter);
}

} // namespace kvitor

#include "directorywindow.moc"

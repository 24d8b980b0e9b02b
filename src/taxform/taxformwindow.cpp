/*
 * Builds the child window in which a tax payment is entered, in one of two variants, and ties its
 * controls to a TaxForm that holds the values. Typing, choices and ticks go from the controls'
 * signals into the form; what the form changes by itself comes back through showInputs(). While
 * the controls are being set from the form, m_showing is raised so that their signals are not
 * taken for the user's edits. The constructor builds the controls, loads the form, shows its
 * inputs and then fits the sizes, in that order.
 */
#include "taxform/taxformwindow.h"

#include "taxform/taxform.h"
#include "ui/checkhint.h"
#include "ui/childwindow.h"
#include "ui/geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>

#include <array>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the two windows differ.
struct Variant {
    QString name;
    QString caption;
    bool sumButton;
    int totalLabelLeft;
    int totalLabelWidth;
};

// Any value but Current gets the Form4 set. With the sum button the total's caption starts further
// right: the Total box ends at 5280 + 1455 = 6735 and the button at 6720 + 255 = 6975, so the
// caption begins at 7200 instead of 6840.
Variant variantOf(TaxFormVariant variant) {
    if (variant == TaxFormVariant::Current)
        return {u"Form5"_s, u"ПД-4сб  (налог) Новая"_s, true, 7200, 1455};
    return {u"Form4"_s, u"ПД-4сб  (налог)"_s, false, 6840, 1695};
}

QFont formFont(bool bold) {
    QFont font(u"MS Sans Serif"_s);
    // Where the designed face is missing, faces of nearly its widths come before the
    // system's default, so that the captions fit their designed places.
    font.setFamilies(
        {u"MS Sans Serif"_s, u"Microsoft Sans Serif"_s, u"Arial"_s, u"Liberation Sans"_s});
    // The size is fractional, so it needs setPointSizeF(); setPointSize() takes whole points only.
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

// The text of the multi-line box as the form keeps it: line breaks as CR LF, every
// other character as typed (toPlainText() would turn non-breaking blanks into blanks).
QString toStored(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    // The raw text ends a paragraph with U+2029 and marks a line break inside one with U+2028.
    // Both become CR LF: "a" and "b" on two lines are kept as four characters.
    text.replace(QChar::ParagraphSeparator, u"\r\n"_s);
    text.replace(QChar::LineSeparator, u"\r\n"_s);
    return text;
}

// The reverse of toStored() for the box. The argument is taken by value, so the replacement leaves
// the caller's text alone.
QString toShown(QString stored) {
    return stored.replace(u"\r\n"_s, u"\n"_s);
}

// Serves both variants: their differences are used up in the constructor and build() and not kept.
// The controls belong to their Qt parents, so the pointers here are not deleted by this class. The
// drop-down lists and the register list show models held by m_form.
class TaxFormWindow final : public ChildWindow {
public:
    TaxFormWindow(TaxFormVariant variant, const ProgramDir& dir, Prompter& prompter,
                  PrintHandler& printer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(const Variant& variant, TaxFormVariant which);
    QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, bool bold);
    void rule(QWidget* parent, int left, int top, int width, int height);
    QPushButton* button(QWidget* parent, const QString& name, const QString& text, int left,
                        int top, int width, int height);
    // Shows the form's inputs in the controls.
    void showInputs();
    void applyLayout();

    TaxForm m_form;
    QGroupBox* m_frame1 = nullptr;
    QListView* m_list1 = nullptr;
    // Indexed by the DropDown value, which therefore has to stay within 0 to 2.
    std::array<QComboBox*, 3> m_combos{};
    // Indexed by the PaymentText value less one, so the values have to run from 1 to 9. The
    // address box is here too, as well as in m_address.
    std::array<QWidget*, 9> m_texts{};
    QPlainTextEdit* m_address = nullptr;
    QCheckBox* m_check1 = nullptr;
    // A plain flag, not a counter: showInputs() leaves it false even if it was true on entry.
    bool m_showing = false;
    int m_selectionHandledRow = -1; // the row whose selection change ran the last selectItem
};

TaxFormWindow::TaxFormWindow(TaxFormVariant which, const ProgramDir& dir, Prompter& prompter,
                             PrintHandler& printer)
    : ChildWindow(variantOf(which).name, variantOf(which).caption, ChildWindow::Frame::Sizable,
                  9015, 6630)
    , m_form(dir, prompter, printer) {
    // build() must come first, since the later steps use the controls it makes. m_showing is still
    // false during load(), so an index change that loading causes in a drop-down list does reach
    // m_form.choose().
    build(variantOf(which), which);
    m_form.load();
    showInputs();
    applyLayout();
}

QLabel* TaxFormWindow::label(QWidget* parent, const QString& text, int left, int top, int width,
                             bool bold) {
    auto* caption = new QLabel(text, parent);
    caption->setFont(formFont(bold));
    twips::place(caption, left, top, width, 255);
    // A substitute face may be a little wider than the designed one: never cut a caption.
    if (caption->sizeHint().width() > caption->width())
        caption->resize(caption->sizeHint().width(), caption->height());
    return caption;
}

void TaxFormWindow::rule(QWidget* parent, int left, int top, int width, int height) {
    auto* line = new QFrame(parent);
    line->setFrameShape(width > height ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    twips::place(line, left, top, qMax(width, 30), qMax(height, 30));
}

// Returns the button unconnected; the caller attaches what a click does.
QPushButton* TaxFormWindow::button(QWidget* parent, const QString& name, const QString& text,
                                   int left, int top, int width, int height) {
    auto* command = new QPushButton(text, parent);
    command->setObjectName(name);
    command->setAutoDefault(false);
    twips::place(command, left, top, width, height);
    return command;
}

// Qt's default tab order follows creation, so moving a block here, or a row in the tables, also
// moves its controls in the tab order.
void TaxFormWindow::build(const Variant& variant, TaxFormVariant which) {
    QWidget* form = content();
    form->setFont(formFont(false));

    m_frame1 = new QGroupBox(u"Реквизиты"_s, form);
    m_frame1->setObjectName(u"Frame1"_s);
    twips::place(m_frame1, 120, 0, 8775, 4215);

    struct ComboPlace {
        DropDown list;
        const char16_t* name;
        const char16_t* caption;
        int top;
    };
    const ComboPlace combos[] = {
        {DropDown::Recipients, u"Combo1", u"Получатель платежа", 360},
        {DropDown::Banks, u"Combo2", u"Банк", 840},
        {DropDown::PaymentTypes, u"Combo3", u"Вид платежа", 1320},
    };
    for (const ComboPlace& place : combos) {
        auto* combo = new QComboBox(m_frame1);
        combo->setObjectName(QString::fromUtf16(place.name));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Typing does not choose an item (only the chosen position counts), and the
        // completer would scan every item each time the choice changes.
        combo->setCompleter(nullptr);
        // Measuring every item for the size hint would make long lists slow to show.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Set before currentIndexChanged is connected, so an index that setModel() itself picks is
        // not passed to the form as a choice.
        combo->setModel(&m_form.items(place.list));
        // With uniform sizes the popup measures one item and applies the result to the rest, which
        // keeps long lists quick to open.
        if (auto* popup = qobject_cast<QListView*>(combo->view()))
            popup->setUniformItemSizes(true);
        twips::place(combo, 240, place.top, 5055, 315);
        label(m_frame1, QString::fromUtf16(place.caption), 5400, place.top, 3255, true);
        m_combos[std::size_t(place.list)] = combo;
        const DropDown list = place.list;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, list](int position) {
            if (!m_showing)
                m_form.choose(list, position);
        });
    }

    struct TextPlace {
        PaymentText box;
        int left, top, width, height;
        int labelLeft, labelTop;
        bool bold;
    };
    // The order of the rows sets only the order of creation. A box's object name and its slot in
    // m_texts come from its PaymentText value. Captions have their own top because some do not
    // line up with their box, such as TaxAmount with 2290 against 2400.
    const TextPlace texts[] = {
        {PaymentText::PayerName, 240, 1920, 3135, 285, 3480, 1860, true},
        {PaymentText::PayerAddress, 240, 2400, 3135, 615, 3480, 2400, true},
        {PaymentText::PayerInn, 1680, 3240, 1695, 285, 3480, 3240, true},
        {PaymentText::PayerAccount, 240, 3720, 3135, 285, 3480, 3720, false},
        {PaymentText::PaymentTerm, 5280, 1920, 1455, 285, 6840, 1920, false},
        {PaymentText::TaxAmount, 5280, 2400, 1455, 285, 6840, 2290, true},
        {PaymentText::Penalty, 5280, 2880, 1455, 285, 6840, 2880, false},
        {PaymentText::Fine, 5280, 3240, 1455, 285, 6840, 3240, false},
        {PaymentText::Total, 5280, 3720, 1455, 285, variant.totalLabelLeft, 3720, true},
    };
    for (const TextPlace& place : texts) {
        const QString name = u"Text%1"_s.arg(int(place.box));
        QWidget* box = nullptr;
        const PaymentText textBox = place.box;
        if (place.box == PaymentText::PayerAddress) {
            m_address = new QPlainTextEdit(m_frame1);
            m_address->setTabChangesFocus(true);
            m_address->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            // textChanged also fires when showInputs() sets the text, hence the check of
            // m_showing.
            connect(m_address, &QPlainTextEdit::textChanged, this, [this, textBox] {
                if (!m_showing)
                    m_form.setText(textBox, toStored(m_address));
            });
            box = m_address;
        } else {
            auto* edit = new QLineEdit(m_frame1);
            // textEdited comes from the user's editing and not from setText(), so no check of
            // m_showing is needed.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, textBox](const QString& text) { m_form.setText(textBox, text); });
            box = edit;
        }
        box->setObjectName(name);
        if (place.box == PaymentText::PayerInn)
            attachCheckHint(box, CheckRule::Inn); // a quiet hint, never a refusal
        twips::place(box, place.left, place.top, place.width, place.height);
        // Captions run to the edge of their column. One at 3480 gets 5040 - 3480 = 1560 and stops
        // before the vertical rule at 5160; one at 6840 gets 8640 - 6840 = 1800. Total has its own
        // width because its left edge differs between the variants.
        const int labelWidth = place.box == PaymentText::Total ? variant.totalLabelWidth
                               : place.labelLeft < 5160        ? 5040 - place.labelLeft
                                                               : 8640 - place.labelLeft;
        label(m_frame1, boxCaption(place.box), place.labelLeft, place.labelTop, labelWidth,
              place.bold);
        m_texts[std::size_t(place.box) - 1] = box;
    }

    // The rules split the lower part into two columns. The left ones end at 120 + 4920 = 5040,
    // short of the vertical rule at 5160; the right ones end at 5280 + 3240 = 8520, level with the
    // full-width rule's end at 120 + 8400.
    rule(m_frame1, 120, 1800, 8400, 0);
    rule(m_frame1, 5160, 1680, 0, 2280);
    for (const int top : {2280, 3090, 3600})
        rule(m_frame1, 120, top, 4920, 0);
    for (const int top : {2280, 2760, 3180, 3600})
        rule(m_frame1, 5280, top, 3240, 0);

    if (variant.sumButton) {
        QPushButton* sum = button(m_frame1, u"Command6"_s, u"S"_s, 6720, 3720, 255, 280);
        sum->setToolTip(u"Сумма"_s);
        // sum() works on the form's values only, so the controls have to be refreshed afterwards.
        connect(sum, &QPushButton::clicked, this, [this] {
            m_form.sum();
            showInputs();
        });
    }

    auto* frame2 = new QGroupBox(u"Параметры печати"_s, form);
    frame2->setObjectName(u"Frame2"_s);
    twips::place(frame2, 120, 4200, 4575, 735);
    m_check1 = new QCheckBox(u"Просмотр"_s, frame2);
    m_check1->setObjectName(u"Check1"_s);
    twips::place(m_check1, 120, 240, 1335, 255);
    // toggled also fires when showInputs() sets the tick, so that case is left out.
    connect(m_check1, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_showing)
            m_form.setPreview(checked);
    });
    // The inner handler outlives this call, so it keeps its own copy of printButton.
    const auto printOn = [this](QPushButton* command, PrintButton printButton) {
        connect(command, &QPushButton::clicked, this,
                [this, printButton] { m_form.print(printButton); });
    };
    // Command1 exists in both variants but prints something different in each; the form learns
    // what to print from the PrintButton value, not from the button's name.
    if (which == TaxFormVariant::Current) {
        printOn(button(frame2, u"Command1"_s, u"Печать"_s, 3000, 240, 1455, 375),
                PrintButton::WordForm);
    } else {
        printOn(button(frame2, u"Command1"_s, u"Печать лицевой "_s, 1320, 240, 1455, 375),
                PrintButton::FrontSide);
        printOn(button(frame2, u"Command2"_s, u"Печать оборотной"_s, 2880, 240, 1575, 375),
                PrintButton::BackSide);
    }

    QPushButton* add = button(form, u"Command3"_s, u"Добавить"_s, 4800, 4440, 1335, 375);
    connect(add, &QPushButton::clicked, this, [this] { m_form.add(); });
    QPushButton* remove = button(form, u"Command4"_s, u"Удалить"_s, 6240, 4440, 1335, 375);
    connect(remove, &QPushButton::clicked, this, [this] {
        m_form.remove();
        // If the form is left with no document selected, the list is made to match.
        // clearSelection() removes only the highlight; the current item, from which the arrow keys
        // go on, needs the second call.
        if (!m_form.documentSelected()) {
            m_showing = true;
            m_list1->clearSelection();
            m_list1->setCurrentIndex({});
            m_showing = false;
        }
    });
    QPushButton* cancel = button(form, u"Command5"_s, u"Отмена"_s, 7680, 4440, 1215, 375);
    connect(cancel, &QPushButton::clicked, this, &QMdiSubWindow::close);
    setCancelButton(cancel);

    m_list1 = new QListView(form);
    m_list1->setObjectName(u"List1"_s);
    m_list1->setUniformItemSizes(true);
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list1->setModel(&m_form.registerList());
    twips::place(m_list1, 120, 5040, 8775, 1425);
    // The selection model is created by setModel(), so this must follow it; giving the list
    // another model later would leave this connection on the old selection model. An emptied
    // selection leaves the form as it is.
    connect(m_list1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_showing)
            return;
        const QModelIndexList rows = m_list1->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        m_selectionHandledRow = rows.first().row();
        m_form.selectItem(m_selectionHandledRow);
        showInputs();
    });
    // A click on the item already selected brings its document back again.
    connect(m_list1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A click that moves the selection raises both signals. Going from row 1 to row 3,
        // selectionChanged stores 3 and fetches the document, then clicked finds 3, resets it to
        // -1 and stops. A second click on row 3 changes no selection, finds -1 and fetches the
        // document again. A click that leaves its row unselected does nothing.
        const bool handled = m_selectionHandledRow == index.row();
        m_selectionHandledRow = -1;
        if (handled || !m_list1->selectionModel()->isRowSelected(index.row()))
            return;
        m_form.selectItem(index.row());
        showInputs();
    });
}

// Copies the form's values into the controls, writing a field only where it differs, since setting
// a text again would move the cursor and drop the undo history.
void TaxFormWindow::showInputs() {
    m_showing = true;
    for (std::size_t i = 0; i < m_combos.size(); ++i) {
        const int position = m_form.position(DropDown(i));
        // The index goes first because setting it also replaces the edit field's text; the field
        // is compared after that. Position -1 means no item and an empty field.
        if (m_combos[i]->currentIndex() != position)
            m_combos[i]->setCurrentIndex(position);
        // The edit field shows the chosen item again, whatever was typed into it.
        const QString shown = position < 0 ? QString() : m_combos[i]->itemText(position);
        if (m_combos[i]->currentText() != shown)
            m_combos[i]->setEditText(shown);
    }
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const QString text = m_form.text(PaymentText(i + 1));
        // Whatever is not a QLineEdit is the address box. It is compared in its stored form, so
        // that CR LF against the box's own line separators does not count as a difference.
        if (auto* edit = qobject_cast<QLineEdit*>(m_texts[i])) {
            if (edit->text() != text)
                edit->setText(text);
        } else if (toStored(m_address) != text) {
            m_address->setPlainText(toShown(text));
        }
    }
    m_check1->setChecked(m_form.previewChecked());
    m_showing = false;
}

// Needs both the frame and the list. build() makes the frame first and the list last, so this may
// be called before or after build() but not from within it.
void TaxFormWindow::applyLayout() {
    if (!m_frame1)
        return;
    // The sizes are worked out in twips from the whole window, not from content(). The frame
    // changes in width only, while the list changes in both directions.
    const TaxFormLayout sizes = layoutFor(twips::fromPixels(width()), twips::fromPixels(height()));
    m_frame1->resize(twips::toPixels(sizes.frame1Width), m_frame1->height());
    m_list1->resize(twips::toPixels(sizes.list1Width), twips::toPixels(sizes.list1Height));
}

void TaxFormWindow::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    applyLayout();
}

} // namespace

// The window class is local to this source file, so callers create it here. It comes back hidden,
// with its form loaded and no parent passed to it.
QMdiSubWindow* createTaxFormWindow(TaxFormVariant variant, const ProgramDir& dir,
                                   Prompter& prompter, PrintHandler& printer) {
    return new TaxFormWindow(variant, dir, prompter, printer);
}

} // namespace kvitor

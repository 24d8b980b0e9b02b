#include "taxform_ui/taxformwindow.h"

#include "codescan/codescan.h"
#include "directories/directorydescription.h"
#include "directories/directoryeditor.h"
#include "records/recordline.h"
#include "taxform/codefill.h"
#include "taxform/printprogresssource.h"
#include "taxform/taxform.h"
#include "taxform_ui/printprogress.h"
#include "ui/checkhint.h"
#include "ui/childwindow.h"
#include "ui/dropdowns.h"
#include "ui/formlayout.h"
#include "ui/geometry.h"
#include "ui/textboxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTextDocument>
#include <QUrl>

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

Variant variantOf(TaxFormVariant variant) {
    if (variant == TaxFormVariant::Current)
        return {u"Form5"_s, u"ПД-4сб  (налог) Новая"_s, true, 7200, 1455};
    return {u"Form4"_s, u"ПД-4сб  (налог)"_s, false, 6840, 1695};
}

using textbox::toShown;
using textbox::toStored;

// Appends a record as the directory's own window does on "Добавить", with its checks and
// messages.
class EditorAppender final : public DirectoryAppender {
public:
    EditorAppender(const ProgramDir& dir, Prompter& prompter)
        : m_dir(dir)
        , m_prompter(prompter) {}

    bool append(DropDown list, const QStringList& record) override {
        const DirectoryId id = list == DropDown::Banks        ? DirectoryId::Banks
                               : list == DropDown::Recipients ? DirectoryId::Recipients
                                                              : DirectoryId::PaymentTypes;
        const DirectoryDescription& description = directoryDescription(id);
        DirectoryEditor editor(description, m_dir, m_prompter);
        if (!editor.reload())
            return false;
        const qsizetype before = editor.lines().size();
        for (int box = 0; box < description.boxes.size(); ++box)
            editor.setBoxText(box, record.value(description.boxes[box].field));
        editor.add();
        return editor.lines().size() == before + 1 &&
               splitFields(editor.lines().last()).mid(1) == record.mid(1);
    }

private:
    const ProgramDir& m_dir;
    Prompter& m_prompter;
};

class TaxFormWindow final : public ChildWindow {
public:
    TaxFormWindow(TaxFormVariant variant, const ProgramDir& dir, Prompter& prompter,
                  PrintHandler& printer, PrintProgressSource* progress);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Ctrl+V outside a text box, and a drop of a picture or a PDF: the form is filled from
    // the payment code found there.
    void enableCodeInput();
    void pasteCode();
    void fillFrom(const codescan::Scan& scan);
    // Whether a drop carries something to search for a code, and whether the boxes that
    // take text drops should leave it to the window: only files and pictures, not text.
    static bool carriesCode(const QMimeData* dropped);

    // Builds the controls in their tab order: the requisites, the print settings, the
    // register's buttons, the register list.
    void build(const Variant& variant, TaxFormVariant which);
    void addDropDowns();
    void addTextBoxes(const Variant& variant);
    void addRules();
    void addSumButton();
    void addPrintSettings(QWidget* form, TaxFormVariant which);
    void addRegisterButtons(QWidget* form);
    void addRegisterList(QWidget* form);
    QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, bool bold);
    // Shows the form's inputs in the controls. A drop-down list is set again only when the
    // form set its position (opening, a document brought back), so that what the user typed
    // into its edit field stays.
    void showInputs();
    // Highlights the selected document, or none, and puts the list's current item (where
    // the arrow keys go on from) at the row given, or at the selected document for -1.
    void showSelection(int currentRow = -1);
    // The user typed into a drop-down list's edit field: a text equal to an item's text
    // chooses that item, any other text no item.
    void comboEdited(DropDown list, const QString& text);
    void applyLayout();

    ProgramDir m_dir;
    Prompter& m_prompter;
    TaxForm m_form;
    QGroupBox* m_requisitesFrame = nullptr;
    QListView* m_registerList = nullptr;
    std::array<QComboBox*, 3> m_combos{};
    std::array<QWidget*, 9> m_texts{};
    QPlainTextEdit* m_address = nullptr;
    QCheckBox* m_previewBox = nullptr;
    // With a print runner, the prints run in the background and this shows their state.
    PrintProgress* m_progress = nullptr;
    std::array<int, 3> m_positionsShown{-1, -1, -1}; // TaxForm::positionsSet() last shown
    bool m_showing = false;
    int m_selectionHandledRow = -1; // the row whose selection change ran the last selectItem
};

TaxFormWindow::TaxFormWindow(TaxFormVariant which, const ProgramDir& dir, Prompter& prompter,
                             PrintHandler& printer, PrintProgressSource* progress)
    : ChildWindow(variantOf(which).name, variantOf(which).caption, ChildWindow::Frame::Sizable,
                  9015, 6630)
    , m_dir(dir)
    , m_prompter(prompter)
    , m_form(dir, prompter, printer) {
    if (progress)
        m_progress = new PrintProgress(*this, *content(), *progress);
    build(variantOf(which), which);
    enableCodeInput();
    m_form.load();
    showInputs();
    applyLayout();
}

QLabel* TaxFormWindow::label(QWidget* parent, const QString& text, int left, int top, int width,
                             bool bold) {
    auto* caption = new QLabel(text, parent);
    caption->setFont(formlayout::designedFont(formlayout::controlPoints, bold));
    twips::place(caption, left, top, width, 255);
    // A substitute face may be a little wider than the designed one: never cut a caption.
    if (caption->sizeHint().width() > caption->width())
        caption->resize(caption->sizeHint().width(), caption->height());
    return caption;
}

void TaxFormWindow::build(const Variant& variant, TaxFormVariant which) {
    QWidget* form = content();
    form->setFont(formlayout::designedFont(formlayout::controlPoints));

    m_requisitesFrame = new QGroupBox(u"Реквизиты"_s, form);
    m_requisitesFrame->setObjectName(u"Frame1"_s);
    twips::place(m_requisitesFrame, 120, 0, 8775, 4215);
    addDropDowns();
    addTextBoxes(variant);
    addRules();
    if (variant.sumButton)
        addSumButton();

    addPrintSettings(form, which);
    addRegisterButtons(form);
    addRegisterList(form);
}

void TaxFormWindow::addDropDowns() {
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
        auto* combo = new QComboBox(m_requisitesFrame);
        combo->setObjectName(QString::fromUtf16(place.name));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Typing does not choose an item (only the chosen position counts), and the
        // completer would scan every item each time the choice changes.
        combo->setCompleter(nullptr);
        // Measuring every item for the size hint would make long lists slow to show.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setModel(&m_form.items(place.list));
        textbox::allowAnyLength(combo->lineEdit());
        keepBeginningInView(combo);
        if (auto* popup = qobject_cast<QListView*>(combo->view()))
            popup->setUniformItemSizes(true);
        twips::place(combo, 240, place.top, 5055, 315);
        label(m_requisitesFrame, QString::fromUtf16(place.caption), 5400, place.top, 3255, true);
        m_combos[std::size_t(place.list)] = combo;
        const DropDown list = place.list;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, list](int position) {
            if (!m_showing)
                m_form.choose(list, position);
        });
        // Picking the item whose text was typed over in the list again changes no index.
        connect(combo, &QComboBox::activated, this, [this, list](int position) {
            if (!m_showing)
                m_form.choose(list, position);
        });
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, list](const QString& text) { comboEdited(list, text); });
    }
}

void TaxFormWindow::addTextBoxes(const Variant& variant) {
    struct TextPlace {
        PaymentText box;
        int left, top, width, height;
        int labelLeft, labelTop;
        bool bold;
    };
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
            m_address = new QPlainTextEdit(m_requisitesFrame);
            m_address->setTabChangesFocus(true);
            m_address->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            connect(m_address, &QPlainTextEdit::textChanged, this, [this, textBox] {
                if (!m_showing)
                    m_form.setText(textBox, toStored(m_address));
            });
            box = m_address;
        } else {
            auto* edit = new QLineEdit(m_requisitesFrame);
            textbox::allowAnyLength(edit);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, textBox](const QString& text) { m_form.setText(textBox, text); });
            box = edit;
        }
        box->setObjectName(name);
        if (place.box == PaymentText::PayerInn)
            attachCheckHint(box, CheckRule::Inn); // a quiet hint, never a refusal
        twips::place(box, place.left, place.top, place.width, place.height);
        const int labelWidth = place.box == PaymentText::Total ? variant.totalLabelWidth
                               : place.labelLeft < 5160        ? 5040 - place.labelLeft
                                                               : 8640 - place.labelLeft;
        label(m_requisitesFrame, boxCaption(place.box), place.labelLeft, place.labelTop, labelWidth,
              place.bold);
        m_texts[std::size_t(place.box) - 1] = box;
    }
}

void TaxFormWindow::addRules() {
    formlayout::addRule(m_requisitesFrame, 120, 1800, 8400, 0);
    formlayout::addRule(m_requisitesFrame, 5160, 1680, 0, 2280);
    for (const int top : {2280, 3090, 3600})
        formlayout::addRule(m_requisitesFrame, 120, top, 4920, 0);
    for (const int top : {2280, 2760, 3180, 3600})
        formlayout::addRule(m_requisitesFrame, 5280, top, 3240, 0);
}

void TaxFormWindow::addSumButton() {
    QPushButton* sum =
        formlayout::addButton(m_requisitesFrame, u"Command6"_s, u"S"_s, 6720, 3720, 255, 280);
    sum->setToolTip(u"Сумма"_s);
    connect(sum, &QPushButton::clicked, this, [this] {
        m_form.sum();
        showInputs();
    });
}

void TaxFormWindow::addPrintSettings(QWidget* form, TaxFormVariant which) {
    auto* settings = new QGroupBox(u"Параметры печати"_s, form);
    settings->setObjectName(u"Frame2"_s);
    twips::place(settings, 120, 4200, 4575, 735);
    m_previewBox = new QCheckBox(u"Просмотр"_s, settings);
    m_previewBox->setObjectName(u"Check1"_s);
    twips::place(m_previewBox, 120, 240, 1335, 255);
    connect(m_previewBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_showing)
            m_form.setPreview(checked);
    });
    const auto printOn = [this](QPushButton* command, PrintButton printButton) {
        connect(command, &QPushButton::clicked, this, [this, printButton] {
            if (m_progress)
                m_progress->print(m_form.printRequest(printButton));
            else
                m_form.print(printButton);
        });
    };
    if (which == TaxFormVariant::Current) {
        printOn(formlayout::addButton(settings, u"Command1"_s, u"Печать"_s, 3000, 240, 1455, 375),
                PrintButton::WordForm);
    } else {
        printOn(formlayout::addButton(settings, u"Command1"_s, u"Печать лицевой "_s, 1320, 240,
                                      1455, 375),
                PrintButton::FrontSide);
        printOn(formlayout::addButton(settings, u"Command2"_s, u"Печать оборотной"_s, 2880, 240,
                                      1575, 375),
                PrintButton::BackSide);
    }
}

void TaxFormWindow::addRegisterButtons(QWidget* form) {
    QPushButton* add =
        formlayout::addButton(form, u"Command3"_s, u"Добавить"_s, 4800, 4440, 1335, 375);
    connect(add, &QPushButton::clicked, this, [this] {
        m_form.add();
        showSelection(); // the reload took the highlight off
    });
    QPushButton* remove =
        formlayout::addButton(form, u"Command4"_s, u"Удалить"_s, 6240, 4440, 1335, 375);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Removing the row makes the list select the next one: that brings back no
        // document, since the user did not select it, and the inputs keep their content.
        m_showing = true;
        m_form.remove();
        m_showing = false;
        showSelection();
    });
    QPushButton* cancel =
        formlayout::addButton(form, u"Command5"_s, u"Отмена"_s, 7680, 4440, 1215, 375);
    connect(cancel, &QPushButton::clicked, this, &QMdiSubWindow::close);
    setCancelButton(cancel);
}

void TaxFormWindow::addRegisterList(QWidget* form) {
    m_registerList = new QListView(form);
    m_registerList->setObjectName(u"List1"_s);
    m_registerList->setUniformItemSizes(true);
    // Laid out in batches between events: with a million documents, each add or delete
    // would otherwise hold the window while every row is placed anew.
    m_registerList->setLayoutMode(QListView::Batched);
    m_registerList->setBatchSize(50000);
    m_registerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_registerList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_registerList->setModel(&m_form.registerList());
    twips::place(m_registerList, 120, 5040, 8775, 1425);
    m_registerList->viewport()->installEventFilter(this);
    // A document is selected when the selection moves to it, by the mouse or the keys.
    connect(m_registerList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection&, const QItemSelection& deselected) {
                if (m_showing)
                    return;
                const QModelIndexList rows = m_registerList->selectionModel()->selectedRows();
                if (rows.isEmpty()) {
                    if (deselected.isEmpty())
                        return;
                    // The user took the highlight off (Ctrl and a click): none is selected.
                    m_selectionHandledRow = m_registerList->currentIndex().row();
                    m_form.deselect();
                    showSelection(m_selectionHandledRow);
                    return;
                }
                m_selectionHandledRow = rows.first().row();
                m_form.selectItem(m_selectionHandledRow);
                showInputs();
                showSelection(m_selectionHandledRow);
            });
    // A click on the item already selected brings its document back again.
    connect(m_registerList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const bool handled = m_selectionHandledRow == index.row();
        m_selectionHandledRow = -1;
        if (handled || !m_registerList->selectionModel()->isRowSelected(index.row()))
            return;
        m_form.selectItem(index.row());
        showInputs();
        showSelection(index.row());
    });
}

void TaxFormWindow::showInputs() {
    m_showing = true;
    for (std::size_t i = 0; i < m_combos.size(); ++i) {
        const int set = m_form.positionsSet(DropDown(i));
        if (set == m_positionsShown[i])
            continue;
        m_positionsShown[i] = set;
        const int position = m_form.position(DropDown(i));
        if (m_combos[i]->currentIndex() != position)
            m_combos[i]->setCurrentIndex(position);
        // The edit field shows the item the form chose, whatever was typed into it.
        const QString shown = position < 0 ? QString() : m_combos[i]->itemText(position);
        if (m_combos[i]->currentText() != shown)
            m_combos[i]->setEditText(shown);
    }
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const QString text = m_form.text(PaymentText(i + 1));
        if (auto* edit = qobject_cast<QLineEdit*>(m_texts[i])) {
            if (edit->text() != text)
                edit->setText(text);
        } else if (toStored(m_address) != text) {
            m_address->setPlainText(toShown(text));
        }
    }
    m_previewBox->setChecked(m_form.previewChecked());
    m_showing = false;
}

void TaxFormWindow::showSelection(int currentRow) {
    m_showing = true;
    QItemSelectionModel* selection = m_registerList->selectionModel();
    const RegisterModel& list = m_form.registerList();
    const QModelIndex selected =
        m_form.documentSelected() ? list.index(m_form.chosenIndex()) : QModelIndex();
    if (selected.isValid())
        selection->select(selected, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
    const QModelIndex current = currentRow >= 0 ? list.index(currentRow) : selected;
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_showing = false;
}

void TaxFormWindow::comboEdited(DropDown list, const QString& text) {
    QComboBox* combo = m_combos[std::size_t(list)];
    int position = combo->currentIndex();
    if (position < 0 || combo->itemText(position) != text)
        position = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (position != combo->currentIndex()) {
        // Changing the index would put the item's text, or none, over what was typed.
        m_showing = true;
        QLineEdit* edit = combo->lineEdit();
        const int cursor = edit->cursorPosition();
        combo->setCurrentIndex(position);
        if (edit->text() != text) {
            edit->setText(text);
            edit->setCursorPosition(cursor);
        }
        m_showing = false;
    }
    m_form.choose(list, position);
}

void TaxFormWindow::applyLayout() {
    if (!m_requisitesFrame)
        return;
    const TaxFormLayout sizes = layoutFor(twips::fromPixels(width()), twips::fromPixels(height()));
    m_requisitesFrame->resize(twips::toPixels(sizes.requisitesWidth), m_requisitesFrame->height());
    m_registerList->resize(twips::toPixels(sizes.registerWidth),
                           twips::toPixels(sizes.registerHeight));
}

void TaxFormWindow::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    applyLayout();
}

void TaxFormWindow::enableCodeInput() {
    // A text box takes Ctrl+V itself (it overrides the shortcut while it has the focus);
    // anywhere else in the window the shortcut reads the clipboard for a code.
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    paste->setObjectName(u"PasteCode"_s);
    paste->setContext(Qt::WidgetWithChildrenShortcut);
    connect(paste, &QShortcut::activated, this, &TaxFormWindow::pasteCode);
    setAcceptDrops(true);
    // The boxes take drops of text; a file or a picture dropped on them is the window's.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
}

bool TaxFormWindow::carriesCode(const QMimeData* dropped) {
    if (!dropped)
        return false;
    for (const QUrl& url : dropped->urls()) {
        if (url.isLocalFile() && codescan::isScannable(url.toLocalFile()))
            return true;
    }
    return codescan::hasPicture(*dropped);
}

void TaxFormWindow::pasteCode() {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return;
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    if (!copied || !codescan::hasScannable(*copied)) {
        m_prompter.error(u"Ошибка!"_s,
                         u"В буфере обмена нет ни картинки, ни файла. Скопируйте снимок экрана "
                         u"с кодом платежа или сам файл документа и нажмите Ctrl+V снова."_s);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const codescan::Scan scan = codescan::scanMimeData(*copied);
    QApplication::restoreOverrideCursor();
    fillFrom(scan);
}

void TaxFormWindow::fillFrom(const codescan::Scan& scan) {
    EditorAppender appender(m_dir, m_prompter);
    // The lists are read again while the form fills: their resets choose nothing by
    // themselves, the form chooses afterwards.
    m_showing = true;
    const bool filled =
        fillFromPaymentCodes(scan.payloads, scan.reason, m_form, m_prompter, appender);
    m_showing = false;
    if (filled)
        showInputs();
}

void TaxFormWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesCode(event->mimeData()))
        event->acceptProposedAction();
    else
        ChildWindow::dragEnterEvent(event);
}

void TaxFormWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesCode(event->mimeData()))
        event->acceptProposedAction();
    else
        ChildWindow::dragMoveEvent(event);
}

void TaxFormWindow::dropEvent(QDropEvent* event) {
    if (!carriesCode(event->mimeData())) {
        ChildWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const codescan::Scan scan = codescan::scanMimeData(*event->mimeData());
    QApplication::restoreOverrideCursor();
    fillFrom(scan);
}

bool TaxFormWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (carriesCode(static_cast<QDropEvent*>(event)->mimeData())) {
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (carriesCode(static_cast<QDropEvent*>(event)->mimeData())) {
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        }
        break;
    default:
        break;
    }
    // Each press is a new click: a document selected by the keys is brought back again
    // by a click on it.
    if (m_registerList && watched == m_registerList->viewport() &&
        event->type() == QEvent::MouseButtonPress)
        m_selectionHandledRow = -1;
    return ChildWindow::eventFilter(watched, event);
}

} // namespace

QMdiSubWindow* createTaxFormWindow(TaxFormVariant variant, const ProgramDir& dir,
                                   Prompter& prompter, PrintHandler& printer,
                                   PrintProgressSource* progress) {
    return new TaxFormWindow(variant, dir, prompter, printer, progress);
}

} // namespace kvitor

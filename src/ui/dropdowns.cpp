#include "ui/dropdowns.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace kvitor {

namespace {

// The room for text inside a line edit: its contents less the margins QLineEdit keeps
// on either side of the text.
int textRoom(const QLineEdit* edit) {
    constexpr int lineEditMargins = 2 * 2;
    const QMargins margins = edit->textMargins();
    return edit->contentsRect().width() - margins.left() - margins.right() - lineEditMargins;
}

class BeginningKeeper final : public QObject {
public:
    BeginningKeeper(QComboBox* combo, QLineEdit* edit)
        : QObject(combo)
        , m_combo(combo)
        , m_edit(edit) {
        // textEdited comes before textChanged, and the window's own handler of the edit
        // may set the text meanwhile (choosing the item of equal text, or none): a change
        // to the text just typed is the typing itself.
        connect(edit, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_typed = text; });
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text != m_typed)
                toBeginning();
            updateTip();
        });
        // An item chosen in the list or with the arrow keys.
        connect(combo, &QComboBox::activated, this, [this] {
            m_typed.clear();
            toBeginning();
        });
        combo->installEventFilter(this);
        edit->installEventFilter(this);
        toBeginning();
        updateTip();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusOut:
            if (watched == m_combo) {
                m_typed.clear();
                toBeginning();
            }
            break;
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::Show:
            if (watched == m_edit)
                updateTip();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void toBeginning() { m_edit->setCursorPosition(0); }

    void updateTip() {
        const QString text = m_edit->text();
        const bool fits = m_edit->fontMetrics().horizontalAdvance(text) <= textRoom(m_edit);
        const QString tip = fits ? QString() : text;
        if (m_combo->toolTip() != tip)
            m_combo->setToolTip(tip);
    }

    QComboBox* m_combo;
    QLineEdit* m_edit;
    QString m_typed; // what the user last typed, until an item is chosen or the focus goes
};

} // namespace

void keepBeginningInView(QComboBox* combo) {
    if (QLineEdit* edit = combo->lineEdit())
        new BeginningKeeper(combo, edit);
}

} // namespace kvitor

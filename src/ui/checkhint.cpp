/*
 * Ties a check function to a text box and shows its verdict as a frame and a tooltip. Each text
 * change, in the box or in the second watched one, runs the check again on the box's whole text.
 * The text of the current hint is kept in a dynamic property of the box, which serves both to skip
 * needless restyling and to let shownCheckHint() answer without access to the watcher.
 */
#include "ui/checkhint.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Valid while a hint is shown, absent otherwise; update() and shownCheckHint() both rely on that.
constexpr char hintProperty[] = "kvitorCheckHint";

QString boxText(const QWidget* box) {
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    return QString();
}

// Calls `changed` whenever the box's text changes, with `context` as the receiver.
void onTextChanged(QWidget* box, QObject* context, const std::function<void()>& changed) {
    if (auto* line = qobject_cast<QLineEdit*>(box))
        QObject::connect(line, &QLineEdit::textChanged, context, changed);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        QObject::connect(plain, &QPlainTextEdit::textChanged, context, changed);
}

// A soft amber frame on a faintly warm ground: seen, but not an alarm.
QString hintStyle(const QWidget* box) {
    // The type selector confines the rule to the box; bare declarations would also reach its child
    // widgets, such as the context menu.
    const QString type =
        qobject_cast<const QPlainTextEdit*>(box) ? u"QPlainTextEdit"_s : u"QLineEdit"_s;
    return u"%1 { border: 1px solid #d9a21b; border-radius: 2px; background-color: #fff8e5; }"_s
        .arg(type);
}

// The watcher of one box: it keeps the box's own tooltip and style to give them back.
class CheckHint final : public QObject {
public:
    // The tooltip and style are read here, before the first update() can replace them. Changes
    // made to either from outside later are overwritten when a hint comes or goes.
    CheckHint(QWidget* box, CheckFunction check)
        : QObject(box)
        , m_box(box)
        , m_check(std::move(check))
        , m_ownToolTip(box->toolTip())
        , m_ownStyle(box->styleSheet()) {}

    void update() {
        const std::optional<QString> hint = m_check(boxText(m_box));
        const QVariant shown = m_box->property(hintProperty);
        if (hint) {
            // The same hint is already up, so typing on with the same fault does not restyle the
            // box at each key.
            if (shown.toString() == *hint)
                return;
            m_box->setProperty(hintProperty, *hint);
            m_box->setToolTip(*hint);
            // The hint comes after the box's own style, so that it wins where both set the same
            // property with equal specificity.
            m_box->setStyleSheet(m_ownStyle + hintStyle(m_box));
        } else if (shown.isValid()) {
            // Setting an invalid QVariant removes a dynamic property, which is what marks the box
            // as having no hint.
            m_box->setProperty(hintProperty, QVariant());
            m_box->setToolTip(m_ownToolTip);
            m_box->setStyleSheet(m_ownStyle);
        }
    }

private:
    QWidget* m_box;
    CheckFunction m_check;
    QString m_ownToolTip;
    QString m_ownStyle;
};

} // namespace

void attachCheckHint(QWidget* box, CheckFunction check, QWidget* alsoWatch) {
    auto* hint = new CheckHint(box, std::move(check));
    // With the watcher as receiver, both connections end when it is destroyed along with its box,
    // even if the other watched box lives on.
    onTextChanged(box, hint, [hint] { hint->update(); });
    if (alsoWatch)
        onTextChanged(alsoWatch, hint, [hint] { hint->update(); });
    // Text already in the box is checked at once, without waiting for an edit.
    hint->update();
}

void attachCheckHint(QWidget* box, CheckRule rule, QWidget* bikBox) {
    if (rule == CheckRule::Account && bikBox) {
        // The check may run after the other box is gone; the guarded pointer is then null and the
        // check gets an empty string for it.
        QPointer<QWidget> bik(bikBox);
        attachCheckHint(
            box,
            [bik](const QString& text) {
                return checkAccountAtBank(text, bik ? boxText(bik) : QString());
            },
            bikBox);
        return;
    }
    attachCheckHint(box, [rule](const QString& text) { return checkValue(rule, text); });
}

std::optional<QString> shownCheckHint(const QWidget* box) {
    const QVariant shown = box->property(hintProperty);
    if (!shown.isValid())
        return std::nullopt;
    return shown.toString();
}

} // namespace kvitor

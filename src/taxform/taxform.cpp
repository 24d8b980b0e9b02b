/*
 * Keeps the state behind a tax form window and carries out its events. Opening fills the drop-down
 * lists from the directory files and the register list from its file; choosing a register line
 * copies its stored positions and texts back into the inputs, and adding goes the other way. The
 * register's stamp and form from the last read or write guard each later write, so every reload or
 * rewrite has to refresh them. The selection is a row number together with the line's text, which
 * shows after a reload whether the same document still stands there. Printing gathers the inputs
 * into one request and hands it on.
 */
#include "taxform/taxform.h"

#include "common/amount.h"
#include "records/directoryrecords.h"
#include "records/paymentrecord.h"
#include "records/recordfile.h"
#include "records/recordline.h"

#include <optional>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString errorCaption = u"Ошибка!"_s;
const QString missingFileCaption = u"ОШИБКА!"_s;

// A stored position: a 16-bit signed whole number in decimal digits, with a minus sign
// where negative and nothing else. Nothing when the field is missing or not such a number.
std::optional<int> readPosition(const QStringList& fields, int field) {
    // A short line is normal input here: the missing field gives nothing, and the caller decides
    // how far to go on.
    if (field >= fields.size())
        return std::nullopt;
    QStringView text = fields[field];
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    // Five digits are enough for 32768 and keep the value at 99999 or less, so the sum below
    // cannot overflow an int. A lone minus sign is refused here as well, since its text is now
    // empty.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    value = negative ? -value : value;
    // The range is checked after the sign is applied because the two ends differ: "-32768" passes,
    // while "32768" is refused.
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return value;
}

// The key of a directory line: its field 0, the whole line when it has no separator.
QString keyOf(const QString& line) {
    const qsizetype first = line.indexOf(fieldSeparator);
    return first < 0 ? line : line.first(first);
}

// The drop-down item of a directory line: field 0, ") " and field 1. A field the line
// does not have counts as an empty text, so every line gives exactly one item.
QString itemOf(const QString& line) {
    const qsizetype first = line.indexOf(fieldSeparator);
    if (first < 0)
        return line + u") "_s;
    const qsizetype second = line.indexOf(fieldSeparator, first + 1);
    // Without a second separator the name runs to the end of the line.
    const qsizetype nameEnd = second < 0 ? line.size() : second;
    QString item;
    // The item is one character longer than nameEnd, as two characters replace the separator. For
    // key "3" and name "Альфа-Банк", first is 1 and nameEnd is 12, and "3) Альфа-Банк" has 13
    // characters.
    item.reserve(nameEnd + 1);
    item.append(QStringView(line).first(first));
    item.append(u") ");
    item.append(QStringView(line).sliced(first + 1, nameEnd - first - 1));
    return item;
}

QString registerNote(const FileForm& form) {
    return foreignFormText(form, PaymentRecord::fileName) +
           u" Пока файл не исправлен, документы в нём не добавляются и не удаляются."_s;
}

} // namespace

QString boxCaption(PaymentText box) {
    switch (box) {
    case PaymentText::PayerName:
        return u"Плательщик (ФИО)"_s;
    case PaymentText::PayerAddress:
        return u"Адрес плательщика"_s;
    case PaymentText::PayerInn:
        return u"ИНН плательщика"_s;
    case PaymentText::PayerAccount:
        return u"№ лицевого счета"_s;
    case PaymentText::PaymentTerm:
        return u"Платеж по сроку"_s;
    case PaymentText::TaxAmount:
        return u"Сумма налога (сбора)"_s;
    case PaymentText::Penalty:
        return u"Пеня"_s;
    case PaymentText::Fine:
        return u"Штраф"_s;
    case PaymentText::Total:
        return u"Итого к уплате"_s;
    }
    // Reached only by a value outside the enumeration, which gets an empty caption.
    return {};
}

TaxFormLayout layoutFor(int outerWidth, int outerHeight) {
    constexpr int registerTop = 5040;
    // An outer size of 6000 x 7000 gives a width of 5650 and a register height of 7000 - 5040 -
    // 550 = 1410; a height of 5000 would give -590 and so becomes 0.
    const int width = qMax(0, outerWidth - 350);
    return {width, width, qMax(0, outerHeight - registerTop - 550)};
}

// The prompter and the print handler are kept by reference, so both must outlive the form.
TaxForm::TaxForm(ProgramDir dir, Prompter& prompter, PrintHandler& printer, QLocale locale)
    : m_dir(std::move(dir))
    , m_prompter(prompter)
    , m_printer(printer)
    , m_locale(std::move(locale)) {}

void TaxForm::load() {
    // The boxes before TaxAmount (Text1 to Text5) start empty; the amounts from Text6 on start at
    // "0".
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        m_texts[i] = i < index(PaymentText::TaxAmount) ? QString() : u"0"_s;
    m_preview = false;
    m_chosenIndex = 0;
    m_documentSelected = false;

    // The three lists and the register add to the same notes, which is why the message waits until
    // all of them are read.
    QStringList notes;
    fillList(DropDown::Banks, BankRecord::fileName, u"Файл с банками не создан!"_s, notes);
    fillList(DropDown::Recipients, RecipientRecord::fileName,
             u"Файл с получателями платежей не создан!"_s, notes);
    fillList(DropDown::PaymentTypes, PaymentTypeRecord::fileName,
             u"Файл с видами платежей не создан!"_s, notes);

    // Cleared before the read because reloadRegister() compares the new form with the stored one:
    // a foreign form left from an earlier opening would keep its note from being given again.
    m_registerStamp = {};
    m_registerForm = {};
    // A register that does not exist yet gives an empty list without a message, unlike a missing
    // directory file.
    if (m_dir.fileExists(PaymentRecord::fileName)) {
        if (const QString note = reloadRegister(); !note.isEmpty())
            notes.append(note);
    } else {
        m_register.setStringList({});
    }
    // Said once, at opening, for every such file together.
    if (!notes.isEmpty())
        m_prompter.information(u"Информация!"_s, notes.join(u"\n\n"_s));
}

void TaxForm::fillList(DropDown list, QStringView fileName, const QString& missingMessage,
                       QStringList& notes) {
    List& target = m_lists[index(list)];
    // Set before anything can fail, so each early return leaves nothing chosen, and the count
    // tells the window to show the position again even then.
    target.position = -1;
    ++target.positionsSet;
    if (!m_dir.fileExists(fileName)) {
        m_prompter.error(missingFileCaption, missingMessage);
        target.items.setStringList({});
        target.keys.clear();
        return;
    }
    const Result<FileLines> read = readAll(m_dir.filePath(fileName));
    // The file can vanish between the check above and this read; that case gets the same message
    // as a missing file.
    if (!read || !read->exists) {
        m_prompter.error(missingFileCaption, read ? missingMessage : read.error());
        target.items.setStringList({});
        target.keys.clear();
        return;
    }
    // A foreign file is still listed below; it only earns a note.
    if (!read->form.writable())
        notes.append(foreignFormText(read->form, fileName) +
                     u" Пока файл не исправлен, документ по этому справочнику не печатается."_s);
    QStringList items;
    items.reserve(read->lines.size());
    target.keys.clear();
    target.keys.reserve(read->lines.size());
    // Items and keys grow together, one of each per line, so one position serves both.
    // printRequest() relies on this to pair the shown text with its key.
    for (const QString& line : read->lines) {
        items.append(itemOf(line));
        target.keys.append(keyOf(line));
    }
    target.items.setStringList(items);
    target.position = items.isEmpty() ? -1 : 0;
}

QString TaxForm::reloadRegister() {
    const Result<FileLines> read = readAll(m_dir.filePath(PaymentRecord::fileName));
    // A failed read leaves the list, the stamp and the form of the last good read together, so
    // they still describe the same state of the file.
    if (!read) {
        m_prompter.error(errorCaption, read.error());
        return {};
    }
    // Taken before the form is replaced: the note is given only when the register goes from
    // writable to foreign, not at each reload of a file already reported.
    const bool wasWritable = m_registerForm.writable();
    m_registerStamp = read->stamp;
    m_registerForm = read->form;
    m_register.setStringList(read->lines);
    return wasWritable && !m_registerForm.writable() ? registerNote(m_registerForm) : QString();
}

void TaxForm::showWriteFailure(const WriteResult& result) {
    // The file is as the list shows it, so neither the list nor the selection needs to change.
    if (!result.fileChanged()) {
        m_prompter.error(errorCaption, result.error());
        return;
    }
    // The list is about to be replaced by contents the user has not seen, so the earlier choice
    // must not carry over to a deletion.
    m_documentSelected = false;
    const QString note = reloadRegister();
    QString text = result.error() + u" Список документов прочитан из файла заново: проверьте "
                                    u"его и повторите действие."_s;
    if (!note.isEmpty())
        text += u"\n\n"_s + note;
    m_prompter.error(errorCaption, text);
}

bool TaxForm::documentSelected() const {
    // A reload may have put another line at the selected place: that one nobody selected.
    return m_documentSelected && m_chosenIndex >= 0 && m_chosenIndex < registerCount() &&
           registerItem(m_chosenIndex) == m_chosenLine;
}

QString TaxForm::registerItem(int row) const {
    return m_register.data(m_register.index(row), Qt::DisplayRole).toString();
}

void TaxForm::selectItem(int row) {
    if (row < 0 || row >= registerCount())
        return;
    const QString item = registerItem(row);
    // Checked before the line is split, since fields taken from several joined documents would mix
    // their data. The selection ends too, so remove() cannot act on the earlier document.
    if (item.contains(u'\r') || item.contains(u'\n')) {
        m_documentSelected = false;
        m_prompter.error(errorCaption, foreignFormText(m_registerForm, PaymentRecord::fileName) +
                                           u" Эта строка списка содержит несколько документов "
                                           u"сразу, поэтому документ не выбран."_s);
        return;
    }
    const QStringList fields = splitFields(item);

    if (!readPosition(fields, PaymentRecord::RecipientIndex)) {
        // Nothing is brought back; the document chosen before is no longer the one the
        // user sees selected, so it is no longer to be deleted.
        m_documentSelected = false;
        return;
    }
    // The selection is recorded before the inputs are filled: a line whose later fields are bad
    // still counts as selected and can be deleted.
    m_chosenIndex = row;
    m_documentSelected = true;
    // The whole line is kept, not only its row, because documentSelected() compares the two after
    // a reload.
    m_chosenLine = registerItem(row);

    // The order matters, as a failing step ends the method: with a bad bank position the recipient
    // is already set, while the payment type and the texts stay as they were.
    const std::pair<DropDown, int> steps[] = {
        {DropDown::Recipients, PaymentRecord::RecipientIndex},
        {DropDown::Banks, PaymentRecord::BankIndex},
        {DropDown::PaymentTypes, PaymentRecord::PaymentTypeIndex},
    };
    for (const auto& [list, field] : steps) {
        const std::optional<int> position = readPosition(fields, field);
        if (!position)
            return;
        // -1 is a valid stored position and means that nothing was chosen. With three items in the
        // list, -1 to 2 pass and 3 is refused.
        if (*position < -1 || *position >= itemCount(list)) {
            m_prompter.error(errorCaption, u"Нет данных по банку!"_s);
            return;
        }
        m_lists[index(list)].position = *position;
        // Counted here, unlike in choose(), because the window did not make this change itself and
        // must show it.
        ++m_lists[index(list)].positionsSet;
    }

    // The nine texts lie in the record in the order of the boxes, starting at PayerName. A line
    // that ends early fills the first boxes and leaves the rest unchanged.
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const qsizetype field = qsizetype(PaymentRecord::PayerName) + qsizetype(i);
        if (field >= fields.size())
            return;
        m_texts[i] = fields[field];
    }
}

void TaxForm::add() {
    if (!m_registerForm.writable()) {
        m_prompter.error(errorCaption, foreignFormText(m_registerForm, PaymentRecord::fileName) +
                                           u" Чтобы не потерять документы, программа файл не "
                                           u"изменяет. Документ не добавлен."_s);
        return;
    }
    // Every box is checked before the record is built, and the first fault ends the method with
    // the file untouched.
    for (int box = int(PaymentText::PayerName); box <= int(PaymentText::Total); ++box) {
        const PaymentText which = PaymentText(box);
        if (const std::optional<FieldFault> fault = findFieldFault(text(which))) {
            m_prompter.error(errorCaption, describeFieldFault(boxCaption(which), *fault) +
                                               u" Документ не добавлен."_s);
            return;
        }
    }

    PaymentRecord record;
    // The choices are stored as positions, not as keys, so a register line depends on the order of
    // the lines in the directory files. selectItem() reads them back in the same way.
    record.recipientIndex = recipientIndex();
    record.bankIndex = bankIndex();
    record.paymentTypeIndex = paymentTypeIndex();
    record.payerName = text(PaymentText::PayerName);
    record.payerAddress = text(PaymentText::PayerAddress);
    record.payerInn = text(PaymentText::PayerInn);
    record.payerAccount = text(PaymentText::PayerAccount);
    record.paymentTerm = text(PaymentText::PaymentTerm);
    record.taxAmount = text(PaymentText::TaxAmount);
    record.penalty = text(PaymentText::Penalty);
    record.fine = text(PaymentText::Fine);
    record.total = text(PaymentText::Total);

    // The stamp of the last read goes along so that a register changed since then is refused.
    const WriteResult appended =
        appendLine(m_dir.filePath(PaymentRecord::fileName), record.toLine(), m_registerStamp);
    if (!appended) {
        showWriteFailure(appended);
        // For a changed file showWriteFailure() has already reloaded the list and ended the
        // selection. After another failure the method goes on, and the reload below shows what the
        // file holds now.
        if (appended.fileChanged())
            return;
    }
    if (const QString note = reloadRegister(); !note.isEmpty())
        m_prompter.information(u"Информация!"_s, note);
    // The selected document stays selected where the reloaded list still holds it.
    m_documentSelected = documentSelected();
}

void TaxForm::remove() {
    if (!m_registerForm.writable()) {
        // Several documents that the list shows as one item (a file saved on Linux or
        // an old Mac): deleting the item would delete all of them. A UTF-8 file would be
        // written back in Windows-1251.
        m_prompter.error(errorCaption, foreignFormText(m_registerForm, PaymentRecord::fileName) +
                                           u" Чтобы не потерять документы, программа файл не "
                                           u"изменяет. Документ не удалён."_s);
        return;
    }
    // Asked before the question, so the user is not made to confirm a deletion that has no target.
    if (!documentSelected()) {
        m_prompter.error(errorCaption,
                         u"Сначала выберите в списке документ, который нужно удалить."_s);
        return;
    }
    if (!m_prompter.question(u"Удалить?"_s, u"Вы хотите УДАЛИТЬ?"_s))
        return;
    const int row = m_chosenIndex;
    // The text is saved first because the row leaves the model before the write, and a failed
    // write needs it again.
    const QString removed = registerItem(row);
    // The model is changed before the file because the rewrite takes its lines from the model.
    m_register.removeRows(row, 1);
    m_documentSelected = false;
    const WriteResult saved = rewriteAll(m_dir.filePath(PaymentRecord::fileName),
                                         m_register.stringList(), m_registerStamp);
    if (saved) {
        // Our own write changes the file, so its new stamp is kept; with the old one the next add
        // or remove would be refused as if the file had been changed elsewhere.
        m_registerStamp = saved.stamp();
    } else if (saved.fileChanged()) {
        showWriteFailure(saved);
    } else {
        // The rewrite replaces the file in one step, so a failed one left it whole:
        // the document goes back into the list where the file still holds it.
        m_prompter.error(errorCaption, saved.error());
        // An empty row is inserted and then filled. The chosen row and line were not touched, so
        // setting the flag again is enough for documentSelected() to hold.
        m_register.insertRows(row, 1);
        m_register.setData(m_register.index(row), removed);
        m_documentSelected = true;
    }
}

void TaxForm::sum() {
    // Read in the order Штраф, Пеня, Сумма налога; faults are named in the boxes' order.
    const PaymentText order[] = {PaymentText::Fine, PaymentText::Penalty, PaymentText::TaxAmount};
    // Filled by the index in order: 0 is the fine, 1 the penalty and 2 the tax. A zero left by a
    // failed parse is not added up, because any fault ends the method first.
    std::int64_t values[3] = {};
    // Prepending turns the reading order round: when both the penalty and the tax are unreadable,
    // the tax is named first, as in the window.
    QStringList faults;
    for (int i = 0; i < 3; ++i) {
        const Result<std::int64_t> value = amount::parse(text(order[i]), m_locale);
        if (value)
            values[i] = *value;
        else
            faults.prepend(u"«%1»: %2"_s.arg(boxCaption(order[i]), value.error()));
    }
    if (!faults.isEmpty()) {
        // The three texts are filled in by one arg() call, in a single pass, so a percent sign and
        // digit inside a fault text are not taken for another place to fill.
        m_prompter.error(errorCaption,
                         u"Сумма не подсчитана, поле «Итого к уплате» не изменено.\n%1.\n"
                         u"Введите сумму цифрами, дробную часть — через «%2» "
                         u"(например, %3)."_s.arg(faults.join(u";\n"_s), m_locale.decimalPoint(),
                                                  u"2"_s + m_locale.decimalPoint() + u'5'));
        return;
    }
    // Tax and penalty are added first, then the fine. Either addition may give nothing, and the
    // second is skipped when the first did.
    std::optional<std::int64_t> total = amount::add(values[2], values[1]);
    if (total)
        total = amount::add(*total, values[0]);
    if (!total) {
        m_prompter.error(errorCaption, u"Сумма не подсчитана: итог выходит за допустимые пределы. "
                                       u"Поле «Итого к уплате» не изменено."_s);
        return;
    }
    m_texts[index(PaymentText::Total)] = amount::format(*total, m_locale);
}

QString withCrLf(const QString& text) {
    // Text without LF goes back as it is; a CR that stands alone is not changed here or below.
    if (!text.contains(u'\n'))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Testing i first keeps text[i - 1] inside the text. "a", LF, "b", CR LF becomes "a", CR
        // LF, "b", CR LF, and of two LFs in a row each gets its own CR.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result.append(u'\r');
        result.append(text[i]);
    }
    return result;
}

PrintRequest TaxForm::printRequest(PrintButton button) const {
    PrintRequest request;
    request.button = button;
    // Position -1 needs no special case: the model gives an invalid index and so an empty text,
    // and value() on the keys gives an empty key.
    const auto chosen = [this](DropDown list) {
        const List& source = m_lists[index(list)];
        return ChosenItem{
            source.position,
            source.items.data(source.items.index(source.position), Qt::DisplayRole).toString(),
            source.keys.value(source.position)};
    };
    request.recipient = chosen(DropDown::Recipients);
    request.bank = chosen(DropDown::Banks);
    request.paymentType = chosen(DropDown::PaymentTypes);
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        request.texts[i] = withCrLf(m_texts[i]);
    request.preview = m_preview;
    // This reads the switch at the time of the call, not the value copied above. It holds a
    // pointer to the form, so it may be called only while the form exists.
    request.previewNow = [this] { return m_preview; };
    return request;
}

void TaxForm::print(PrintButton button) {
    m_printer.print(printRequest(button));
}

void TaxForm::choose(DropDown list, int position) {
    // Leaves positionsSet alone, since the user made this choice in the window and it need not be
    // shown again.
    if (position >= -1 && position < itemCount(list))
        m_lists[index(list)].position = position;
}

void TaxForm::setText(PaymentText box, const QString& text) {
    // Stored as given; line breaks are made CR LF only in the copy that printRequest() hands out.
    m_texts[index(box)] = text;
}

QString TaxForm::text(PaymentText box) const {
    return m_texts[index(box)];
}

} // namespace kvitor

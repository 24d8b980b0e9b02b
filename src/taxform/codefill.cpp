/*
 * Turns the payloads of scanned codes into a filled tax form, in two stages. planCodeFill first
 * checks the payment and gathers the box texts and the directory look-ups into a CodeFill, reading
 * the directory files but changing nothing. fillFromPaymentCodes shows that plan in words, and
 * only after the user agrees does it append missing records, reload the lists and set the boxes.
 * The look-ups sit in an array indexed by DropDown, and an index into it is cast back to DropDown
 * wherever a list is addressed. A look-up's position is a line index in its directory file, so it
 * holds only as long as that file is unchanged.
 */
#include "taxform/codefill.h"

#include "common/amount.h"
#include "records/checkdigits.h"
#include "records/directoryrecords.h"
#include "records/recordfile.h"
#include "records/recordline.h"

#include <QLoggingCategory>

#include <optional>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

// With QtWarningMsg as the threshold, the qCInfo lines below stay silent until a logging rule
// enables them. They carry a byte count at most, no requisites of the payer.
Q_LOGGING_CATEGORY(paycodeLog, "kvitor.paycode", QtWarningMsg)

DirectoryAppender::~DirectoryAppender() = default;

namespace {

const QString errorCaption = u"Ошибка!"_s;
const QString summaryCaption = u"Код платежа"_s;
// Starts with a blank because it is appended to a finished sentence. fillFromPaymentCodes also
// compares message endings with it, so both uses must share this one constant.
const QString notFilled = u" Форма не заполнена."_s;

// A requisite the code holds and the check rule it must pass.
struct Checked {
    QStringView key;
    QString caption;
    CheckRule rule;
};

// The value as a directory field compares it: without blanks around it.
QString fieldValue(const QStringList& fields, int field) {
    // QStringList::value gives an empty string past the end, so a line with too few fields
    // compares as if the missing ones were empty.
    return fields.value(field).trimmed();
}

// A correspondent account of "0" is the format's way of writing none.
QString correspondentOf(const paycode::Payment& payment) {
    // The checks, the bank look-up and the record to append all take the account from here, so a
    // code with "0" matches a bank line whose account field is empty.
    const QString value = payment.value(u"CorrespAcc");
    return value == u"0" ? QString() : value;
}

// The payer's name from its three parts, blanks between them.
QString payerName(const paycode::Payment& payment) {
    QStringList parts;
    for (const QStringView key : {u"LastName", u"FirstName", u"MiddleName"}) {
        // Empty parts are skipped so that a missing first name does not leave two blanks in a row
        // between the other two.
        if (const QString part = payment.value(key); !part.isEmpty())
            parts.append(part);
    }
    return parts.join(u' ');
}

// Gives the message of the first rule that fails, in table order, or nullopt when all pass. The
// БИК goes through its own rule in the first loop, before the second loop uses it to check the
// accounts.
std::optional<QString> checkFailure(const paycode::Payment& payment) {
    const Checked rules[] = {
        {u"BIC", u"БИК банка"_s, CheckRule::Bik},
        {u"PayeeINN", u"ИНН получателя"_s, CheckRule::Inn},
        {u"PayerINN", u"ИНН плательщика"_s, CheckRule::Inn},
        {u"CBC", u"КБК"_s, CheckRule::Kbk},
        {u"OKTMO", u"ОКТМО"_s, CheckRule::Oktmo},
    };
    for (const Checked& rule : rules) {
        // The four-string arg() substitutes in a single pass, so a "%1" inside a value taken from
        // the code is shown as it is and not expanded.
        if (const auto wrong = checkValue(rule.rule, payment.value(rule.key)))
            return u"«%1» (%2 = %3): %4"_s.arg(rule.caption, rule.key.toString(),
                                               payment.value(rule.key), *wrong);
    }
    const QString bik = payment.value(u"BIC");
    const std::pair<QStringView, QString> accounts[] = {
        {u"PersonalAcc", payment.value(u"PersonalAcc")},
        {u"CorrespAcc", correspondentOf(payment)},
    };
    for (const auto& [key, account] : accounts) {
        const QString caption =
            key == u"PersonalAcc" ? u"Счёт получателя"_s : u"Корреспондентский счёт банка"_s;
        if (const auto wrong = checkAccountAtBank(account, bik))
            return u"«%1» (%2 = %3): %4"_s.arg(caption, key.toString(), account, *wrong);
    }
    return std::nullopt;
}

// The lines of a directory file; none when it is missing or cannot be read.
QStringList directoryLines(const ProgramDir& dir, QStringView fileName) {
    // A missing and an unreadable file both count as an empty directory: each look-up in it stays
    // at -1, and the user is offered to add the record.
    const Result<FileLines> read = readAll(dir.filePath(fileName));
    if (!read || !read->exists)
        return {};
    return read->lines;
}

// The drop-down item of a line: its key, ") " and its name.
QString itemOf(const QStringList& fields) {
    return fields.value(0) + u") "_s + fields.value(1);
}

// The first line whose fields hold the codes, each field at its position.
void lookUp(CodeLookup& lookup, const QStringList& lines,
            const QList<std::pair<int, QString>>& codes) {
    // All codes must match on one line: a bank line with the right БИК but another correspondent
    // account is passed over. Of several matching lines the first wins. Rows count from zero, so a
    // match on the third line gives position 2; without a match the look-up keeps its -1.
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const QStringList fields = splitFields(lines[row]);
        bool all = true;
        for (const auto& [field, value] : codes)
            all = all && fieldValue(fields, field) == value;
        if (all) {
            lookup.position = int(row);
            lookup.shown = itemOf(fields);
            return;
        }
    }
}

// PaymentTypes leaves the switch for the common return, so every path yields a file name.
QStringView fileOf(DropDown list) {
    switch (list) {
    case DropDown::Banks:
        return BankRecord::fileName;
    case DropDown::Recipients:
        return RecipientRecord::fileName;
    case DropDown::PaymentTypes:
        break;
    }
    return PaymentTypeRecord::fileName;
}

QString boxCaptionQuoted(PaymentText box) {
    return u"«"_s + boxCaption(box) + u"»"_s;
}

// The field of a record the directory window shows under that caption.
QString recordFieldCaption(DropDown list, int field) {
    // The last branch for each list takes any field not named before it. That works because
    // unstorable starts at field 1 and never asks for the caption of the key.
    switch (list) {
    case DropDown::Banks:
        return field == BankRecord::BankName ? u"Наименование банка"_s
               : field == BankRecord::Bik    ? u"БИК"_s
                                             : u"Корсчет"_s;
    case DropDown::Recipients:
        return field == RecipientRecord::RecipientName ? u"Наименование получателя платежа"_s
               : field == RecipientRecord::Okato ? u"ОКАТО"_s
               : field == RecipientRecord::Inn   ? u"ИНН"_s
                                                 : u"Номер счета"_s;
    case DropDown::PaymentTypes:
        return field == PaymentTypeRecord::PaymentName ? u"Наименование платежа"_s : u"Код КБК"_s;
    }
    return {};
}

// Finds the first text that could not be stored, boxes before records. A record is examined only
// if it may be appended, that is, wanted and not found; one already in its directory will not be
// written again.
std::optional<QString> unstorable(const CodeFill& fill) {
    for (const auto& [box, text] : fill.texts) {
        if (const auto fault = findFieldFault(text))
            return u"В коде платежа: "_s + describeFieldFault(boxCaption(box), *fault);
    }
    for (std::size_t i = 0; i < fill.lookups.size(); ++i) {
        const CodeLookup& lookup = fill.lookups[i];
        if (!lookup.wanted || lookup.position >= 0)
            continue;
        // Field 0 is the key, still empty here and given later by the appender, so the check
        // begins after it.
        for (qsizetype field = 1; field < lookup.record.size(); ++field) {
            if (const auto fault = findFieldFault(lookup.record[field]))
                return u"В коде платежа, для справочника «%1»: "_s.arg(
                           directoryCaption(DropDown(i))) +
                       describeFieldFault(recordFieldCaption(DropDown(i), int(field)), *fault);
        }
    }
    return std::nullopt;
}

// Reads the payment code among the payloads: the first that starts as one, else the
// first, whose message then says what it is not.
Result<paycode::Payment> readPayment(const QList<QByteArray>& payloads) {
    // The list must not be empty, since first() below needs an element; fillFromPaymentCodes
    // returns earlier in that case. The first payload that looks like a payment code settles the
    // result: if it fails to parse, later ones are not tried.
    for (const QByteArray& payload : payloads) {
        if (paycode::looksLikePaymentCode(payload))
            return paycode::parsePayment(payload);
    }
    return paycode::parsePayment(payloads.first());
}

} // namespace

QString directoryCaption(DropDown list) {
    switch (list) {
    case DropDown::Banks:
        return u"Банки"_s;
    case DropDown::Recipients:
        return u"Получатели платежа"_s;
    case DropDown::PaymentTypes:
        return u"Виды платежей"_s;
    }
    return {};
}

// The order matters: the requisites are checked before any directory is read, and the storability
// test comes last because it depends on which look-ups found a line. Every error returned from
// here ends with notFilled.
Result<CodeFill> planCodeFill(const paycode::Payment& payment, const ProgramDir& dir,
                              const QLocale& locale) {
    if (const auto failure = checkFailure(payment))
        return Error{u"Код платежа не прошёл проверку. "_s + *failure + notFilled};

    CodeFill fill;
    // An empty value adds no entry, so a requisite absent from the code leaves its box as the user
    // had it and does not clear it.
    const auto addText = [&fill](PaymentText box, const QString& text) {
        if (!text.isEmpty())
            fill.texts.append({box, text});
    };
    addText(PaymentText::PayerName, payerName(payment));
    addText(PaymentText::PayerAddress, payment.value(u"PayerAddress"));
    addText(PaymentText::PayerInn, payment.value(u"PayerINN"));
    addText(PaymentText::PayerAccount, payment.value(u"PersAcc"));
    addText(PaymentText::PaymentTerm, payment.value(u"PaymTerm"));
    if (const QString sum = payment.value(u"Sum"); !sum.isEmpty()) {
        // Fifteen digits at most keep the multiplication by 100 below 10^17, well inside a 64-bit
        // integer. Only the characters 0 to 9 pass, so signs, points and blanks are refused. A Sum
        // of "150050" becomes 15005000 ten-thousandths, which is 1500.50 roubles.
        bool digits = sum.size() <= 15;
        for (const QChar c : sum)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            return Error{
                u"Код платежа повреждён: сумма «%1» записана не целым числом копеек."_s.arg(
                    sum.left(20)) +
                notFilled};
        // Kopecks to ten-thousandths of a rouble.
        addText(PaymentText::TaxAmount, amount::format(sum.toLongLong() * 100, locale));
        // Kept apart from the texts so that the summary announces a recount, and the form does
        // one, only when the code gave a sum.
        fill.sumGiven = true;
    }

    const QString bik = payment.value(u"BIC");
    const QString correspondent = correspondentOf(payment);
    CodeLookup& bank = fill.lookups[std::size_t(DropDown::Banks)];
    bank.wanted = true;
    // The fields stand in the order of the directory file, because this list is handed to the
    // appender as the new line. The same holds for the two records below.
    bank.record = {QString(), payment.value(u"BankName"), bik, correspondent};
    bank.described = u"«%1», БИК %2, корсчет %3"_s.arg(
        payment.value(u"BankName"), bik, correspondent.isEmpty() ? u"нет"_s : correspondent);
    lookUp(bank, directoryLines(dir, BankRecord::fileName),
           {{BankRecord::Bik, bik}, {BankRecord::CorrAccount, correspondent}});

    const QString inn = payment.value(u"PayeeINN");
    const QString account = payment.value(u"PersonalAcc");
    const QString oktmo = payment.value(u"OKTMO");
    CodeLookup& recipient = fill.lookups[std::size_t(DropDown::Recipients)];
    recipient.wanted = true;
    recipient.record = {QString(), payment.value(u"Name"), oktmo, inn, account};
    recipient.described = u"«%1», ИНН %2, счет %3, ОКТМО %4"_s.arg(
        payment.value(u"Name"), inn.isEmpty() ? u"нет"_s : inn, account,
        oktmo.isEmpty() ? u"нет"_s : oktmo);
    // A missing ИНН or ОКТМО is compared as an empty string, so it matches only a line where that
    // field is empty too; it does not act as a wildcard.
    lookUp(recipient, directoryLines(dir, RecipientRecord::fileName),
           {{RecipientRecord::Inn, inn},
            {RecipientRecord::Account, account},
            {RecipientRecord::Okato, oktmo}});

    // Without a КБК the look-up stays unwanted, and the form's list of payment types is neither
    // reloaded nor changed.
    if (const QString kbk = payment.value(u"CBC"); !kbk.isEmpty()) {
        CodeLookup& kind = fill.lookups[std::size_t(DropDown::PaymentTypes)];
        kind.wanted = true;
        QString name = payment.value(u"Purpose");
        if (name.isEmpty())
            name = u"КБК "_s + kbk;
        kind.record = {QString(), name, kbk};
        kind.described = u"«%1», КБК %2"_s.arg(name, kbk);
        lookUp(kind, directoryLines(dir, PaymentTypeRecord::fileName),
               {{PaymentTypeRecord::Kbk, kbk}});
    }

    if (const auto wrong = unstorable(fill))
        return Error{*wrong + notFilled};
    return fill;
}

QString describeCodeFill(const CodeFill& fill) {
    QStringList lines{u"Из кода платежа прочитано:"_s};
    // This is the order of display. The loop index counts entries of order[] and names[], which
    // must stay parallel; the look-up itself is reached through order[i], not through i.
    const DropDown order[] = {DropDown::Recipients, DropDown::Banks, DropDown::PaymentTypes};
    const QString names[] = {u"Получатель платежа"_s, u"Банк"_s, u"Вид платежа"_s};
    for (std::size_t i = 0; i < 3; ++i) {
        const CodeLookup& lookup = fill.lookups[std::size_t(order[i])];
        if (!lookup.wanted) {
            lines.append(u"• %1: в коде нет КБК, список не меняется."_s.arg(names[i]));
            continue;
        }
        lines.append(u"• %1: %2 — %3."_s.arg(
            names[i], lookup.described,
            lookup.position >= 0 ? u"в справочнике: «%1»"_s.arg(lookup.shown)
                                 : u"нет в справочнике «%1», будет предложено добавить"_s.arg(
                                       directoryCaption(order[i]))));
    }
    if (!fill.texts.isEmpty()) {
        lines.append(QString());
        lines.append(u"Будут заполнены поля:"_s);
        for (const auto& [box, text] : fill.texts)
            lines.append(u"• %1: %2"_s.arg(boxCaptionQuoted(box), text));
        if (fill.sumGiven)
            lines.append(u"• «Итого к уплате» будет подсчитано заново."_s);
    }
    lines.append(QString());
    lines.append(u"Остальные поля не изменятся. В список документов ничего не добавляется."_s);
    return lines.join(u'\n');
}

// Up to the user's consent every exit returns false with the form and the directories untouched.
// After it there is no early return: a declined or failed append only leaves that list without a
// choice, and the rest is still filled.
bool fillFromPaymentCodes(const QList<QByteArray>& payloads, const QString& noCodeReason,
                          TaxForm& form, Prompter& prompter, DirectoryAppender& appender) {
    if (payloads.isEmpty()) {
        prompter.error(errorCaption, noCodeReason);
        return false;
    }
    const Result<paycode::Payment> payment = readPayment(payloads);
    if (!payment) {
        qCInfo(paycodeLog, "a code of %lld bytes was refused", qlonglong(payloads.first().size()));
        // The messages of parsePayment come without the closing sentence, so it is added here; the
        // test keeps it from being said twice.
        prompter.error(errorCaption, payment.error().endsWith(notFilled)
                                         ? payment.error()
                                         : payment.error() + notFilled);
        return false;
    }
    const Result<CodeFill> planned = planCodeFill(*payment, form.programDir(), form.locale());
    if (!planned) {
        qCInfo(paycodeLog, "a payment code failed its checks");
        prompter.error(errorCaption, planned.error());
        return false;
    }
    const CodeFill& fill = *planned;
    // Cancelling gives no message, as it is the user's own choice and nothing has changed yet.
    if (!prompter.choose(summaryCaption, describeCodeFill(fill), u"Заполнить"_s, u"Отмена"_s))
        return false;

    // Indexed like fill.lookups. An entry stays -1 when the record was not found and the user
    // declined to add it or the append failed, and setChosen then gets that -1.
    std::array<int, 3> positions{-1, -1, -1};
    for (std::size_t i = 0; i < fill.lookups.size(); ++i) {
        const CodeLookup& lookup = fill.lookups[i];
        const DropDown list = DropDown(i);
        if (!lookup.wanted)
            continue;
        positions[i] = lookup.position;
        if (lookup.position >= 0)
            continue;
        const QString question =
            u"Добавить в справочник «%1»: %2?"_s.arg(directoryCaption(list), lookup.described);
        if (!prompter.question(u"Добавить?"_s, question))
            continue;
        // After a successful append the file is read again, so the index comes from its present
        // length and not from the earlier plan: a file that now has five lines gives 4. Should
        // that read fail, the empty list gives -1.
        if (!appender.append(list, lookup.record))
            continue;
        // The new line is the file's last one.
        positions[i] = int(directoryLines(form.programDir(), fileOf(list)).size()) - 1;
    }

    // Runs after all the questions, so the lists are touched once the files have their final
    // content. Unwanted lists are skipped and keep the user's choice.
    for (std::size_t i = 0; i < fill.lookups.size(); ++i) {
        if (!fill.lookups[i].wanted)
            continue;
        // The list shows the file as it is now, the new line included.
        form.reloadList(DropDown(i));
        // Has to follow the reload: the index of an appended line lies past the end of the list as
        // it was before.
        form.setChosen(DropDown(i), positions[i]);
    }
    for (const auto& [box, text] : fill.texts)
        form.setText(box, text);
    // Comes after the texts are set, because the total must take in the new tax amount.
    if (fill.sumGiven)
        form.recountTotal();
    qCInfo(paycodeLog, "a form was filled from a payment code");
    return true;
}

} // namespace kvitor

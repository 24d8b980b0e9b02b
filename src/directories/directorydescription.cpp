/*
 * Holds the fixed data that makes one shared editor serve three directory windows. A builder for
 * each window ties its boxes to record fields and sets its length rules, messages and layout.
 * directoryDescription() builds all three on its first call and hands out references that last
 * until the program ends, which suits DirectoryEditor, as it keeps a reference. Each field named
 * in a length rule must also have a box, because the editor looks up the box by field.
 */
#include "directories/directorydescription.h"

#include "records/directoryrecords.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Copied into the descriptions when they are built, so directoryDescription() must not be called
// while static objects of other source files are still being set up.
const QString errorCaption = u"Ошибка!"_s;

// The entries follow DirectoryButton::Role, so the array can be indexed by role. Only the names of
// the first and last button differ between windows.
std::array<DirectoryButton, DirectoryButton::RoleCount>
buttons(const QString& add, const QString& cancel, std::array<int, 4> lefts) {
    return {{{add, u"Добавить"_s, lefts[0]},
             {u"Command3"_s, u"Сохранить"_s, lefts[1]},
             {u"Command4"_s, u"Удалить"_s, lefts[2]},
             {cancel, u"Отмена"_s, lefts[3]}}};
}

DirectoryDescription banks() {
    DirectoryDescription d;
    d.id = DirectoryId::Banks;
    d.formName = u"Form1"_s;
    d.caption = u"Банки"_s;
    d.fileName = BankRecord::fileName.toString();
    d.fieldCount = BankRecord::FieldCount;
    d.boxes = {
        {u"Text1"_s, u"Наименование банка"_s, BankRecord::BankName, {120, 360, 3135, 615}, false},
        {u"Text2"_s, u"БИК"_s, BankRecord::Bik, {1680, 1200, 1575, 285}, false},
        {u"Text3"_s, u"Корсчет"_s, BankRecord::CorrAccount, {120, 1680, 3135, 285}, false},
    };
    // Only the length counts: 9 characters pass, 8 or 10 bring up the refusal.
    d.lengthRules = {{BankRecord::Bik, 9}};
    d.refusal = u"Проверьте БИК!"_s;
    d.missingFile = {DirectoryMessage::Icon::Error, errorCaption, u"Нет данных по Банкам"_s};
    d.size = {5040, 4485};
    d.frame = {120, 120, 4815, 2175};
    d.list = {120, 2400, 4815, 1425};
    d.labelLeft = 3360;
    d.buttonTop = 3960;
    d.buttonWidth = 1095;
    // The last button ends at 3840 + 1095 = 4935, level with the right edge of the frame, 120 +
    // 4815.
    d.buttons = buttons(u"Command2"_s, u"Command1"_s, {120, 1320, 2640, 3840});
    return d;
}

DirectoryDescription recipients() {
    DirectoryDescription d;
    d.id = DirectoryId::Recipients;
    d.formName = u"Form2"_s;
    d.caption = u"Получатели платежа"_s;
    d.fileName = RecipientRecord::fileName.toString();
    d.fieldCount = RecipientRecord::FieldCount;
    // The editor addresses boxes by position here, not by the number in the name: box 0 is Text2.
    d.boxes = {
        {u"Text2"_s,
         u"Наименование получателя платежа"_s,
         RecipientRecord::RecipientName,
         {120, 360, 3255, 525},
         true},
        {u"Text1"_s, u"ИНН"_s, RecipientRecord::Inn, {1800, 1080, 1575, 285}, false},
        {u"Text4"_s, u"ОКАТО"_s, RecipientRecord::Okato, {1800, 1560, 1575, 285}, false},
        {u"Text3"_s, u"Номер счета"_s, RecipientRecord::Account, {120, 2040, 3255, 285}, false},
    };
    // The three rules share one refusal, which therefore names all three fields.
    d.lengthRules = {
        {RecipientRecord::Account, 20}, {RecipientRecord::Inn, 10}, {RecipientRecord::Okato, 11}};
    d.refusal = u"Проверьте ИНН, Номер счета или ОКАТО!"_s;
    d.missingFile = {DirectoryMessage::Icon::Error, errorCaption,
                     u"Нет данных по Получателям платежей"_s};
    d.size = {5025, 4560};
    d.frame = {120, 0, 4815, 2415};
    d.list = {120, 2520, 4815, 1425};
    d.labelLeft = 3480;
    d.buttonTop = 4080;
    // "Удалить" and "Отмена" stand 1080 twips apart here.
    d.buttonWidth = 1005;
    // The third button ends at 2520 + 1005 = 3525, which leaves 75 twips before the fourth.
    d.buttons = buttons(u"Command1"_s, u"Command2"_s, {120, 1320, 2520, 3600});
    return d;
}

DirectoryDescription paymentTypes() {
    DirectoryDescription d;
    d.id = DirectoryId::PaymentTypes;
    d.formName = u"Form3"_s;
    d.caption = u"Виды платежей"_s;
    d.fileName = PaymentTypeRecord::fileName.toString();
    d.fieldCount = PaymentTypeRecord::FieldCount;
    d.boxes = {
        {u"Text1"_s,
         u"Наименование платежа"_s,
         PaymentTypeRecord::PaymentName,
         {120, 240, 3135, 615},
         false},
        {u"Text2"_s, u"Код КБК"_s, PaymentTypeRecord::Kbk, {120, 1080, 3135, 285}, false},
    };
    d.lengthRules = {{PaymentTypeRecord::Kbk, 20}};
    d.refusal = u"Проверьте Код КБК!"_s;
    // The icon decides which prompter call load() makes, so this window reports a missing file as
    // information, not as an error.
    d.missingFile = {DirectoryMessage::Icon::Information, u"Информация!"_s,
                     u"Виды платежей отсутствуют!"_s};
    d.size = {5625, 3825};
    d.frame = {120, 120, 5415, 1575};
    d.list = {120, 1800, 5415, 1425};
    d.labelLeft = 3360;
    d.buttonTop = 3360;
    d.buttonWidth = 1215;
    d.buttons = buttons(u"Command1"_s, u"Command2"_s, {120, 1440, 2760, 4200});
    return d;
}

} // namespace

const DirectoryDescription& directoryDescription(DirectoryId id) {
    // The order must match the indexes returned below.
    static const DirectoryDescription descriptions[] = {banks(), recipients(), paymentTypes()};
    switch (id) {
    case DirectoryId::Banks:
        return descriptions[0];
    case DirectoryId::Recipients:
        return descriptions[1];
    case DirectoryId::PaymentTypes:
        break;
    }
    return descriptions[2];
}

} // namespace kvitor

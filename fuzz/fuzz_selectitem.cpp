// Brings fuzzed register lines back into a tax form whose drop-down lists come from
// small directory files. Selecting never writes the register, never sets a position
// outside its list, shows no message but "Нет данных по банку!" (and, for a register in a
// foreign form, one note at opening and the refusal of an item holding several lines),
// and a line whose three positions are all in range
// brings back exactly the texts it holds.
#include "common/prompter.h"
#include "records/cp1251.h"
#include "records/fileform.h"
#include "records/paymentrecord.h"
#include "records/recordfile.h"
#include "records/recordline.h"
#include "taxform/taxform.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

class CheckingPrompter final : public Prompter {
public:
    void error(const QString& caption, const QString& text) override {
        if (caption != u"Ошибка!"_s)
            std::abort();
        // An item of a foreign register that holds several lines is refused.
        if (text != u"Нет данных по банку!"_s &&
            !(foreign && text.contains(u"содержит несколько документов"_s)))
            std::abort();
    }
    void information(const QString&, const QString&) override {
        if (!notesAllowed)
            std::abort();
        ++notes;
    }
    bool question(const QString&, const QString&) override {
        std::abort();
        return false;
    }

    bool foreign = false;
    bool notesAllowed = false;
    int notes = 0;
};

class NoPrinter final : public PrintHandler {
public:
    void print(const PrintRequest&) override { std::abort(); }
};

// Three recipients, two banks, one kind of payment, in a folder that lives as long as
// the fuzzer.
const QTemporaryDir& programDir() {
    static const QTemporaryDir dir = [] {
        QTemporaryDir made;
        const auto lines = [](int count) {
            QStringList all;
            for (int i = 1; i <= count; ++i)
                all.append(u"%1;Имя %1;a;b;c"_s.arg(i));
            return all;
        };
        if (!rewriteAll(made.filePath(u"polplat.pd4"_s), lines(3)) ||
            !rewriteAll(made.filePath(u"bank.pd4"_s), lines(2)) ||
            !rewriteAll(made.filePath(u"vidplat.pd4"_s), lines(1)))
            std::abort();
        return made;
    }();
    return dir;
}

// Whether the field is a position in -1 .. count - 1 written as the program writes one.
bool inRange(const QStringList& fields, int field, int count) {
    if (field >= fields.size())
        return false;
    QStringView text = fields[field];
    if (text.startsWith(u'-'))
        text = text.sliced(1);
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const int value = fields[field].toInt();
    return value >= -1 && value < count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString registerPath = programDir().filePath(PaymentRecord::fileName.toString());
    {
        QFile file(registerPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    CheckingPrompter prompter;
    FileFormScanner scanner;
    scanner.feed(bytes);
    const FileForm fileForm = scanner.finish();
    prompter.foreign = !fileForm.writable();
    prompter.notesAllowed = prompter.foreign;
    NoPrinter printer;
    TaxForm form(ProgramDir(programDir().path()), prompter, printer, QLocale::c());
    form.load();
    // A foreign register is named once, at opening, and never again.
    if (prompter.notes != (prompter.notesAllowed ? 1 : 0))
        std::abort();
    prompter.notesAllowed = false;
    // A register in UTF-8 is shown as UTF-8, its byte-order mark dropped; any other as
    // Windows-1251.
    QStringList lines =
        parseLines(fileForm.encoding == FileForm::Encoding::Utf8WithBom ? bytes.sliced(3) : bytes);
    if (fileForm.isUtf8()) {
        for (QString& line : lines)
            line = QString::fromUtf8(cp1251::encode(line));
    }
    if (form.registerCount() != lines.size())
        std::abort();

    for (int row = -1; row <= form.registerCount(); ++row) {
        form.selectItem(row);
        for (const DropDown list :
             {DropDown::Recipients, DropDown::Banks, DropDown::PaymentTypes}) {
            if (form.position(list) < -1 || form.position(list) >= form.itemCount(list))
                std::abort();
        }
        if (row < 0 || row >= lines.size())
            continue;
        // An item holding a lone CR or LF is several documents: none is selected.
        if (lines[row].contains(u'\r') || lines[row].contains(u'\n'))
            continue;
        const QStringList fields = splitFields(lines[row]);
        if (inRange(fields, PaymentRecord::RecipientIndex, 3) &&
            inRange(fields, PaymentRecord::BankIndex, 2) &&
            inRange(fields, PaymentRecord::PaymentTypeIndex, 1) &&
            fields.size() >= PaymentRecord::FieldCount) {
            if (!form.documentSelected() || form.chosenIndex() != row)
                std::abort();
            for (int box = 1; box <= 9; ++box) {
                if (form.text(PaymentText(box)) != fields[PaymentRecord::PayerName + box - 1])
                    std::abort();
            }
        }
    }

    QFile file(registerPath);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        std::abort(); // selecting wrote the register
    return 0;
}

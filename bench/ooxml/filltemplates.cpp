// Fills the two templates with the sample document through the built-in engine and
// leaves the filled copies in a folder, to render and look at them:
//     kvitor_fill_templates <folder with pd4n.pd4 and pd4.pd4> <output folder>
#include "ooxml/ooxmlengine.h"
#include "sampleform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps a copy of every file it is asked to print or show.
class CopyingOutput final : public kvitor::DocumentOutput {
public:
    explicit CopyingOutput(QString outDir)
        : m_outDir(std::move(outDir)) {}
    // File name for the next copy, without its folder. The caller sets it before each printOut(),
    // since keep() takes the target's name from here and not from the path it is given.
    QString nextName;

    kvitor::Status print(const QString& path) override { return keep(path); }
    kvitor::Status show(const QString& path) override { return keep(path); }
    kvitor::Result<QString> convert(const QString&, const QString&, const QString&) override {
        return kvitor::Error{u"no conversion here"_s};
    }

private:
    kvitor::Status keep(const QString& path) {
        const QString target = QDir(m_outDir).filePath(nextName);
        // QFile::copy does not overwrite, so a copy left by an earlier run goes first. The result
        // is ignored because a missing target also gives false.
        QFile::remove(target);
        if (!QFile::copy(path, target))
            return kvitor::Error{u"cannot copy "_s + path};
        return {};
    }
    QString m_outDir;
};

// Prints the error, if there is one, and passes the outcome on, so callers can chain steps with ||
// and stop at the first failure.
bool report(const kvitor::Status& status) {
    if (!status)
        std::fprintf(stderr, "%s\n", qPrintable(status.error()));
    return status.ok();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const QString templates = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    // Declared before the engine, so the folder is removed only after the engine is destroyed.
    QTemporaryDir work;
    CopyingOutput output(outDir);
    kvitor::OoxmlEngine engine(output, work.path());

    auto word = engine.createWordProcessor().value().release();
    // Deletes the processor at the end of main, before engine, output and work, which were
    // declared earlier.
    std::unique_ptr<kvitor::WordProcessor> owner(word);
    if (!report(word->openDocument(QDir(templates).filePath(u"pd4n.pd4"_s))))
        return 1;
    for (const auto& write : kvitor::sample::wordWrites()) {
        if (!report(word->setCellText(1, write.row, write.column, write.text)))
            return 1;
    }
    output.nextName = u"pd4n-filled.docx"_s;
    if (!report(word->printOut()))
        return 1;

    for (const QString& sheet : {u"lic"_s, u"obor"_s}) {
        // A new workbook for each sheet, so the obor copy does not carry the writes made for lic.
        std::unique_ptr<kvitor::Spreadsheet> book = std::move(engine.createSpreadsheet()).value();
        if (!report(book->openWorkbook(QDir(templates).filePath(u"pd4.pd4"_s))) ||
            !report(book->activateWorksheet(sheet)))
            return 1;
        for (const auto& op : kvitor::sample::sheetOperations(sheet)) {
            QString text = op.text;
            if (op.append) {
                kvitor::Result<QString> current = book->range(op.address);
                if (!current)
                    return 1;
                // Joins with one space: a cell holding "A" and an operation with "B" give "A B".
                text = current.value() + u' ' + op.text;
            }
            if (!report(book->setRange(op.address, text)))
                return 1;
        }
        output.nextName = sheet + u"-filled.xlsx"_s;
        if (!report(book->printOut()))
            return 1;
    }
    return 0;
}

#pragma once

#include "common/programdir.h"
#include "common/prompter.h"
#include "records/recordfile.h"
#include "taxform/paymentform.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kvitor::bench {

// A program directory with full directories (32767 lines each) and a register of
// 100,000 documents, written once per benchmark program.
class LargeProgramDir {
public:
    static constexpr int directoryLines = 32767;
    static constexpr int documents = 100000;

    LargeProgramDir() {
        QStringList banks, recipients, kinds, register_;
        for (int i = 1; i <= directoryLines; ++i) {
            // Both %1 markers are filled by the one arg() call, so the number in the name always
            // equals the key.
            banks.append(QStringLiteral("%1;Отделение Сбербанка России № %1 г. Москвы;044525225;"
                                        "30101810400000000225")
                             .arg(i));
            recipients.append(QStringLiteral("%1;УФК по г. Москве (ИФНС России № %1 по г. Москве);"
                                             "45286555000;7701234567;40101810800000010041")
                                  .arg(i));
            kinds.append(
                QStringLiteral("%1;Налог на имущество физических лиц %1;18210601010031000110")
                    .arg(i));
        }
        for (int i = 0; i < documents; ++i) {
            // The first three fields stay within 0 to 32766, and the factors 7 and 13 make them
            // differ between documents. Document 40000 gets 7233, 17864 and 28495. The largest
            // product, 99999 * 13, still fits an int.
            register_.append(
                QStringLiteral("%1;%2;%3;Иванов Иван Иванович %4;г. Москва, ул. Полевая, "
                               "д. 5, кв. 12;770123456789;%4;2007;1200;40,25;4,5;1244,75")
                    .arg(i % directoryLines)
                    .arg((i * 7) % directoryLines)
                    .arg((i * 13) % directoryLines)
                    .arg(i));
        }
        write(u"bank.pd4", banks);
        write(u"polplat.pd4", recipients);
        write(u"vidplat.pd4", kinds);
        write(u"platezhi.pd4", register_);
    }

    ProgramDir dir() const { return ProgramDir(m_dir.path()); }

    // Puts the register back to its 100,000 documents after appends.
    void resetRegister(const QStringList& lines) { write(u"platezhi.pd4", lines); }

private:
    void write(QStringView name, const QStringList& lines) {
        // Ends the whole program on failure, since no benchmark is meaningful without its data.
        if (!rewriteAll(dir().filePath(name), lines)) {
            std::fprintf(stderr, "cannot write the benchmark data\n");
            std::exit(1);
        }
    }
    // Deletes the directory when destroyed, so this object must outlive the forms that work on
    // dir().
    QTemporaryDir m_dir;
};

// Counts messages instead of showing them; the benchmarks expect none.
class SilentPrompter final : public Prompter {
public:
    void error(const QString&, const QString&) override { ++shown; }
    void information(const QString&, const QString&) override { ++shown; }
    bool question(const QString&, const QString&) override {
        ++shown;
        return false;
    }
    int shown = 0;
};

// Drops print requests; it is there because a form needs a print handler to be constructed.
class NoPrinter final : public PrintHandler {
public:
    void print(const PrintRequest&) override {}
};

} // namespace kvitor::bench

#pragma once

#include "printing_fake/recordingoffice.h"
#include "recordingprinter.h"
#include "scriptedprompter.h"
#include "taxform_ui/taxformwindow.h"
#include "tempprogramdir.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QListView;

namespace kvitor::test {

// Types the text key by key, as a user would (QTest::keyClicks takes Latin-1 only).
void typeKeys(QWidget* widget, const QString& text);

// The lines of the three directory files a tax form window reads when it opens.
struct DirectoryLines {
    QStringList recipients;   // polplat.pd4
    QStringList banks;        // bank.pd4
    QStringList paymentTypes; // vidplat.pd4
};

// A tax form window (Form5 or Form4) in a workspace, as the running program has it: a fresh
// program folder, a prompter that records every message, and a print handler. By default
// the window prints into `printer`, which records each request; printThroughOffice() sends
// its prints through the real print operations into the recording `office`, and
// setPrinting() through any handler, also in the background through a progress source.
//
// The windows go first, then what keep() made (the last made first), then the rest.
class TaxFormWorkspace {
public:
    explicit TaxFormWorkspace(QSize size = QSize(900, 700));
    ~TaxFormWorkspace();
    TaxFormWorkspace(const TaxFormWorkspace&) = delete;
    TaxFormWorkspace& operator=(const TaxFormWorkspace&) = delete;

    // Writes polplat.pd4, bank.pd4 and vidplat.pd4, each with its lines.
    void writeDirectories(const DirectoryLines& lines) const;

    // The windows opened from now on print through the operations of the program, against
    // `office`, with `prompter` saying why a print refuses.
    void printThroughOffice();
    // The windows opened from now on print through `handler`; with a progress source, in
    // the background (both must outlive the windows: make them with keep()).
    void setPrinting(PrintHandler& handler, PrintProgressSource* progress = nullptr);
    // The windows opened from now on show their messages through `shownBy`, not `prompter`.
    void setPrompter(Prompter& shownBy) { m_windowPrompter = &shownBy; }

    // Makes an object the windows use and keeps it until they are gone.
    template <typename T, typename... Args>
    T& keep(Args&&... args) {
        auto kept = std::make_unique<Kept<T>>(std::forward<Args>(args)...);
        T& object = kept->object;
        m_kept.push_back(std::move(kept));
        return object;
    }

    // Creates the tax form window, adds it to the workspace and shows both; `window` is it.
    QMdiSubWindow* open(TaxFormVariant variant);
    // Adds another window (a directory window beside the form) and shows both.
    QMdiSubWindow* show(QMdiSubWindow* window);

    // The control of the tax form window of that object name; null when there is none.
    template <typename T>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    // Clicks the button of that name.
    void press(const QString& button) const;
    // The register list List1, and a click on its row.
    QListView* list() const;
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) const;

    TempProgramDir dir;
    ScriptedPrompter prompter;
    RecordingPrinter printer;
    fake::RecordingOffice office;
    QMdiArea area;
    QPointer<QMdiSubWindow> window;

private:
    struct KeptObject {
        virtual ~KeptObject() = default;
    };
    template <typename T>
    struct Kept final : KeptObject {
        template <typename... Args>
        explicit Kept(Args&&... args)
            : object(std::forward<Args>(args)...) {}
        T object;
    };

    std::vector<std::unique_ptr<KeptObject>> m_kept;
    Prompter* m_windowPrompter = &prompter;
    PrintHandler* m_handler = &printer;
    PrintProgressSource* m_progress = nullptr;
};

} // namespace kvitor::test

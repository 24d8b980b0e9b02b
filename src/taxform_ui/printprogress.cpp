#include "taxform_ui/printprogress.h"

#include "taxform/printprogresssource.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

PrintProgress::PrintProgress(QWidget& window, QWidget& content, PrintProgressSource& runner)
    : QObject(&window)
    , m_window(window)
    , m_content(content)
    , m_runner(&runner) {
    connect(&runner, &PrintProgressSource::slow, this, [this](quint64 job) {
        if (job == m_job)
            showDialog();
    });
    connect(&runner, &PrintProgressSource::finished, this, [this](quint64 job, bool) {
        if (job == m_job)
            ended();
    });
}

PrintProgress::~PrintProgress() {
    if (m_job != 0 && m_runner)
        m_runner->detach(m_job);
}

QString PrintProgress::printingText() {
    return u"Документ передаётся на печать…"_s;
}

QString PrintProgress::previewText() {
    return u"Документ открывается для просмотра…"_s;
}

void PrintProgress::print(const PrintRequest& request) {
    if (m_job != 0 || !m_runner || m_runner->busy())
        return;
    m_preview = request.preview;
    m_window.setCursor(Qt::BusyCursor);
    m_job = m_runner->start(request);
    if (m_job == 0)
        m_window.unsetCursor();
}

void PrintProgress::showDialog() {
    if (m_dialog || m_job == 0)
        return;
    // A message of the print is showing (the print waits for it): the dialog would stand
    // over it. It comes once the message is closed, if the print still runs then.
    if (QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(200, this, &PrintProgress::showDialog);
        return;
    }
    // A dialog of its own above the main window; the window it belongs to takes no input
    // meanwhile, the rest of the program does.
    auto* dialog = new QDialog(&m_window, Qt::Dialog | Qt::CustomizeWindowHint |
                                              Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setObjectName(u"PrintProgress"_s);
    dialog->setWindowTitle(u"Квитор"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(m_preview ? previewText() : printingText(), dialog);
    text->setObjectName(u"Label1"_s);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(u"Отмена"_s, dialog);
    cancel->setObjectName(u"Command1"_s);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // "Отмена", Esc and the close box all give the print up.
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::rejected, this, [this] {
        if (m_runner && m_job != 0 && m_runner->runningJob() == m_job)
            m_runner->cancel();
    });
    m_dialog = dialog;
    m_content.setEnabled(false);
    dialog->show();
}

void PrintProgress::ended() {
    m_job = 0;
    m_window.unsetCursor();
    m_content.setEnabled(true);
    if (m_dialog) {
        // Closed without its rejected signal: the print is over already.
        m_dialog->blockSignals(true);
        m_dialog->close();
    }
}

} // namespace kvitor

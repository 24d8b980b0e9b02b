#pragma once

#include "taxform/paymentform.h"

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace kvitor {

class PrintProgressSource;

// What a tax form window shows of the prints it asked for: a busy cursor on the window
// while its print runs, presses ignored meanwhile, and after the runner's slow interval a
// small dialog that says what is happening, with "Отмена" to give the print up. While the
// dialog shows, the window's content takes no input; other windows stay usable. When the
// window goes, its print goes on without it.
class PrintProgress final : public QObject {
    Q_OBJECT
public:
    // window: the tax form window; content: what takes no input while the dialog shows.
    PrintProgress(QWidget& window, QWidget& content, PrintProgressSource& runner);
    ~PrintProgress() override;

    // A press of a print button: starts the print unless one runs.
    void print(const PrintRequest& request);
    // Whether this window's print runs.
    bool printing() const { return m_job != 0; }

    // The dialog's texts.
    static QString printingText();
    static QString previewText();

private:
    void showDialog();
    void ended();

    QWidget& m_window;
    QWidget& m_content;
    QPointer<PrintProgressSource> m_runner;
    quint64 m_job = 0;
    bool m_preview = false;
    QPointer<QDialog> m_dialog;
};

} // namespace kvitor

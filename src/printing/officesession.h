#pragma once

#include "common/result.h"
#include "office/office.h"
#include "printing/logging.h"

#include <QString>
#include <QStringList>

#include <memory>

// The lifetime of one office application started for one print, shared by the word
// and the spreadsheet print: however the print ends, an application that is not left
// showing the filled document for the preview is closed without saving and ended.
namespace kvitor::detail {

using namespace Qt::Literals::StringLiterals;

// How the messages name the application and its open file.
struct OfficeWords {
    QString application;         // "текстовый процессор", as the object of a verb
    QString applicationGenitive; // "текстового процессора"
    QString file;                // "документ", as the object of a verb
    QString fileClosed;          // "Документ закрыт без сохранения."
    QString applicationEnded;    // "Текстовый процессор завершён."
};

inline Status closeFile(WordProcessor& word) {
    return word.closeDocument();
}
inline Status closeFile(Spreadsheet& sheet) {
    return sheet.closeWorkbook();
}

// A failure line and the engine's reason under it.
inline QString failureText(const QString& what, const QString& reason) {
    return reason.isEmpty() ? what : what + u'\n' + reason;
}

template <typename App>
class OfficeSession {
public:
    OfficeSession(std::unique_ptr<App> app, const OfficeWords& words)
        : m_app(std::move(app))
        , m_words(words) {}

    App& app() { return *m_app; }

    // The template has been opened: from now on a failure closes it first.
    void fileOpened() { m_fileOpen = true; }

    // Ends the application after the failed step `what`: closes the open file without
    // saving, quits, releases, and gives the message that tells the user all of it.
    Error fail(const QString& what, const QString& reason) {
        // The step names cells, marks and templates, never their texts; the engine logs
        // its own reason.
        qCWarning(lcPrinting).noquote() << "step failed:" << what;
        QStringList lines{failureText(what, reason)};
        QStringList done;
        if (m_fileOpen) {
            m_fileOpen = false;
            if (const Status closed = closeFile(*m_app); closed)
                done.append(m_words.fileClosed);
            else
                lines.append(
                    failureText(u"Не удалось закрыть %1."_s.arg(m_words.file), closed.error()));
        }
        if (const Status quitted = m_app->quit(); quitted)
            done.append(m_words.applicationEnded);
        else
            lines.append(quitFailure(quitted.error()));
        if (const Status released = m_app->release(); !released)
            lines.append(releaseFailure(released.error()));
        if (!done.isEmpty())
            lines.append(done.join(u' '));
        return Error{lines.join(u"\n\n"_s)};
    }

    // The regular end. With the preview the application is shown (if it was hidden)
    // and let go, left running with the filled file. Without it the file is printed,
    // closed without saving, and the application quits and is let go.
    Status finish(bool preview, bool shown) {
        if (preview) {
            if (!shown) {
                if (const Status s = m_app->setVisible(true); !s)
                    return fail(u"Не удалось показать окно %1."_s.arg(m_words.applicationGenitive),
                                s.error());
            }
            if (const Status s = m_app->release(); !s)
                return Error{releaseFailure(s.error())};
            return {};
        }
        if (const Status s = m_app->printOut(); !s)
            return fail(u"Не удалось отправить %1 на печать."_s.arg(m_words.file), s.error());
        m_fileOpen = false;
        if (const Status s = closeFile(*m_app); !s)
            return fail(u"Не удалось закрыть %1 после печати."_s.arg(m_words.file), s.error());
        if (const Status s = m_app->quit(); !s) {
            QStringList lines{quitFailure(s.error())};
            if (const Status released = m_app->release(); !released)
                lines.append(releaseFailure(released.error()));
            return Error{lines.join(u"\n\n"_s)};
        }
        if (const Status s = m_app->release(); !s)
            return Error{releaseFailure(s.error())};
        return {};
    }

private:
    QString quitFailure(const QString& reason) const {
        return failureText(
            u"Не удалось завершить %1; он может остаться запущенным."_s.arg(m_words.application),
            reason);
    }
    QString releaseFailure(const QString& reason) const {
        return failureText(u"Не удалось отпустить %1."_s.arg(m_words.application), reason);
    }

    std::unique_ptr<App> m_app;
    const OfficeWords& m_words;
    bool m_fileOpen = false;
};

} // namespace kvitor::detail

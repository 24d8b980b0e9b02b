// The UNO side of the warm office: connects to a LibreOffice accepting on a private pipe
// and prints a file there. Built into libkvitor_uno.so, which links LibreOffice's UNO
// runtime and nothing of Qt.

#include "libreoffice/unoclient.h"

#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/PrintableState.hpp>
#include <com/sun/star/view/XPrintJobBroadcaster.hpp>
#include <com/sun/star/view/XPrintJobListener.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <condition_variable>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <mutex>
#include <optional>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

namespace {

using namespace com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using kvitor::uno::PrintReport;

std::string utf8(const rtl::OUString& text) {
    return std::string(rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr());
}

rtl::OUString fromUtf8(const std::string& text) {
    return rtl::OStringToOUString(rtl::OString(text.c_str()), RTL_TEXTENCODING_UTF8);
}

beans::PropertyValue property(const char* name, const uno::Any& value) {
    beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The process-wide UNO context of this program, made once from the office's fundamentalrc.
// It is never destroyed: tearing down UNO at exit races the bridge's own threads.
Reference<uno::XComponentContext> localContext(const std::string& officeProgramDir,
                                               std::string& error) {
    static std::mutex guard;
    static Reference<uno::XComponentContext>* context = nullptr;
    const std::lock_guard lock(guard);
    if (context != nullptr) {
        return *context;
    }
    try {
        rtl::Bootstrap::set(
            rtl::OUString::createFromAscii("URE_BOOTSTRAP"),
            fromUtf8("vnd.sun.star.pathname:" + officeProgramDir + "/fundamentalrc"));
        context =
            new Reference<uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
        return *context;
    } catch (const uno::Exception& e) {
        error = utf8(e.Message);
    } catch (const std::exception& e) {
        error = e.what();
    }
    return {};
}

// Collects the states the office reports for one print job.
class JobListener final : public cppu::WeakImplHelper1<view::XPrintJobListener> {
public:
    void SAL_CALL printJobEvent(const view::PrintJobEvent& event) override {
        {
            const std::lock_guard lock(m_guard);
            switch (event.State) {
            case view::PrintableState_JOB_COMPLETED:
            case view::PrintableState_JOB_SPOOLED:
                m_handedOver = true;
                m_ended = true;
                break;
            case view::PrintableState_JOB_ABORTED:
            case view::PrintableState_JOB_FAILED:
            case view::PrintableState_JOB_SPOOLING_FAILED:
                m_failed = event.State;
                m_ended = true;
                break;
            default:
                break;
            }
        }
        m_changed.notify_all();
    }
    void SAL_CALL disposing(const lang::EventObject&) override {}

    // Waits a little for the job's last state: events come through the bridge's own
    // threads and may trail the end of the print call.
    void waitForEnd(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_guard);
        m_changed.wait_for(lock, limit, [this] { return m_ended; });
    }
    bool handedOver() {
        const std::lock_guard lock(m_guard);
        return m_handedOver;
    }
    std::optional<view::PrintableState> failure() {
        const std::lock_guard lock(m_guard);
        return m_failed;
    }

private:
    std::mutex m_guard;
    std::condition_variable m_changed;
    bool m_handedOver = false;
    bool m_ended = false;
    std::optional<view::PrintableState> m_failed;
};

void closeDocument(const Reference<lang::XComponent>& document) {
    if (!document.is()) {
        return;
    }
    const Reference<util::XCloseable> closeable(document, UNO_QUERY);
    try {
        if (closeable.is()) {
            closeable->close(true);
            return;
        }
    } catch (const util::CloseVetoException&) {
        // Busy: with ownership handed over, the office closes it once it is done.
        return;
    }
    document->dispose();
}

class UnoOfficeClient final : public kvitor::uno::OfficeClient {
public:
    explicit UnoOfficeClient(Reference<uno::XComponentContext> local)
        : m_local(std::move(local)) {}

    ~UnoOfficeClient() override { disconnect(); }

    bool connect(const std::string& pipeName, std::string& error) override {
        disconnect();
        try {
            // The bridge is made here, not through a URL resolver, so that it can be ended
            // on purpose: ending it joins its reader and writer threads.
            const Reference<connection::XConnection> connection =
                connection::Connector::create(m_local)->connect(fromUtf8("pipe,name=" + pipeName));
            const Reference<bridge::XBridge> bridge =
                bridge::BridgeFactory::create(m_local)->createBridge(
                    rtl::OUString(), rtl::OUString::createFromAscii("urp"), connection, {});
            m_bridge.set(bridge, UNO_QUERY);
            m_remote.set(
                bridge->getInstance(rtl::OUString::createFromAscii("StarOffice.ComponentContext")),
                UNO_QUERY);
            if (!m_remote.is()) {
                error = "the office gave no component context";
                disconnect();
                return false;
            }
            return true;
        } catch (const uno::Exception& e) {
            error = utf8(e.Message);
        }
        disconnect();
        return false;
    }

    bool open(const std::string& fileUrl, std::string& error) override {
        if (!m_remote.is()) {
            error = "not connected";
            return false;
        }
        try {
            const Reference<lang::XComponent> document = load(fileUrl);
            const Reference<view::XPrintable> printable(document, UNO_QUERY);
            if (printable.is()) {
                // Reading the printer's settings sets up the office's printing side.
                (void)printable->getPrinter();
            }
            closeDocument(document);
            if (!printable.is()) {
                error = "the office opened nothing printable";
                return false;
            }
            return true;
        } catch (const uno::RuntimeException& e) {
            error = utf8(e.Message);
            disconnect();
        } catch (const uno::Exception& e) {
            error = utf8(e.Message);
        }
        return false;
    }

    PrintReport print(const std::string& fileUrl) override {
        PrintReport report;
        if (!m_remote.is()) {
            report.detail = "not connected";
            return report;
        }
        const rtl::Reference<JobListener> listener(new JobListener);
        const Reference<view::XPrintJobListener> listening(listener.get());
        Reference<lang::XComponent> document;
        try {
            try {
                document = load(fileUrl);
            } catch (const lang::IllegalArgumentException& e) {
                report.kind = PrintReport::Kind::LoadFailed;
                report.detail = utf8(e.Message);
                return report;
            } catch (const io::IOException& e) {
                report.kind = PrintReport::Kind::LoadFailed;
                report.detail = utf8(e.Message);
                return report;
            }
            const Reference<view::XPrintable> printable(document, UNO_QUERY);
            if (!printable.is()) {
                closeDocument(document);
                report.kind = PrintReport::Kind::LoadFailed;
                report.detail = "the office opened nothing printable";
                return report;
            }
            const Reference<view::XPrintJobBroadcaster> jobs(document, UNO_QUERY);
            if (jobs.is()) {
                jobs->addPrintJobListener(listening);
            }
            // Wait: the call returns once the job has been handed to the printing system.
            const beans::PropertyValue wait = property("Wait", uno::Any(true));
            printable->print(uno::Sequence<beans::PropertyValue>(&wait, 1));
            listener->waitForEnd(std::chrono::seconds(2));
            if (jobs.is()) {
                jobs->removePrintJobListener(listening);
            }
            closeDocument(document);
            if (const auto failed = listener->failure()) {
                report.kind = PrintReport::Kind::PrintFailed;
                report.detail = *failed == view::PrintableState_JOB_SPOOLING_FAILED
                                    ? "spooling failed"
                                    : (*failed == view::PrintableState_JOB_ABORTED ? "job aborted"
                                                                                   : "job failed");
                return report;
            }
            report.kind = PrintReport::Kind::Printed;
            report.handedOver = true;
        } catch (const uno::RuntimeException& e) {
            // The bridge is gone (DisposedException) or the office failed inside: either way
            // this office is of no further use.
            report.kind = PrintReport::Kind::Lost;
            report.handedOver = listener->handedOver();
            report.detail = utf8(e.Message);
            disconnect();
        } catch (const uno::Exception& e) {
            report.kind = PrintReport::Kind::Lost;
            report.handedOver = listener->handedOver();
            report.detail = utf8(e.Message);
            disconnect();
        }
        return report;
    }

    // Ends the bridge, whether the office is still there or not, and waits for its threads:
    // none of them is left running code of this module afterwards.
    void disconnect() override {
        m_remote.clear();
        if (const Reference<lang::XComponent> bridge = std::move(m_bridge); bridge.is()) {
            try {
                bridge->dispose();
            } catch (const uno::Exception&) {
                // Ended already, from its own side.
            }
        }
    }

private:
    // Loads the file hidden and read-only; macros are never run (MacroExecutionMode
    // NEVER_EXECUTE) and links never updated (UpdateDocMode NO_UPDATE).
    Reference<lang::XComponent> load(const std::string& fileUrl) {
        const Reference<frame::XDesktop2> desktop = frame::Desktop::create(m_remote);
        const beans::PropertyValue loadValues[] = {
            property("Hidden", uno::Any(true)),
            property("ReadOnly", uno::Any(true)),
            property("MacroExecutionMode", uno::Any(sal_Int16(0))),
            property("UpdateDocMode", uno::Any(sal_Int16(0))),
        };
        return desktop->loadComponentFromURL(fromUtf8(fileUrl),
                                             rtl::OUString::createFromAscii("_blank"), 0,
                                             uno::Sequence<beans::PropertyValue>(loadValues, 4));
    }

    Reference<uno::XComponentContext> m_local;
    Reference<lang::XComponent> m_bridge;
    Reference<uno::XComponentContext> m_remote;
};

} // namespace

extern "C" SAL_DLLPUBLIC_EXPORT kvitor::uno::OfficeClient*
kvitorCreateOfficeClient(const char* officeProgramDir, std::string* error) {
    std::string reason;
    Reference<uno::XComponentContext> local = localContext(officeProgramDir, reason);
    if (!local.is()) {
        if (error != nullptr) {
            *error = reason.empty() ? "UNO could not be started" : reason;
        }
        return nullptr;
    }
    return new UnoOfficeClient(std::move(local));
}

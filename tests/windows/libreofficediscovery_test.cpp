// Where the Windows program finds LibreOffice without PATH: its installer's "App Paths"
// entry in the registry. Runs under Wine (scripts/test-windows), where the test may write
// the user's part of the registry of its private prefix.
#include "common/platform.h"
#include "libreoffice/libreofficeoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

const QString appPaths =
    u"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\soffice.exe"_s;

// Registers `path` (quoted, as installers write it) for the test's life.
class Registered {
public:
    explicit Registered(const QString& path) {
        QSettings entry(appPaths, QSettings::NativeFormat);
        entry.setValue(u"Default"_s, u'"' + QDir::toNativeSeparators(path) + u'"');
    }
    ~Registered() {
        QSettings entry(appPaths, QSettings::NativeFormat);
        entry.remove(QString());
    }
};

TEST(WindowsLibreOffice, foundThroughTheRegistryWithoutPathAndPrintsWithoutCups) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString office = folder.filePath(u"LibreOffice/program/soffice.exe"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(office).path()));
    QFile file(office);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString copy = folder.filePath(u"copy.docx"_s);
    QFile copyFile(copy);
    ASSERT_TRUE(copyFile.open(QIODevice::WriteOnly));
    copyFile.write("PK");
    copyFile.close();

    LibreOfficeOutput::Settings settings;
    settings.environment = QProcessEnvironment();
    settings.environment.insert(u"PATH"_s, folder.filePath(u"empty"_s));
    settings.environment.insert(u"ProgramFiles"_s, folder.filePath(u"none"_s));
    const LibreOfficeOutput unregistered(settings);
    EXPECT_EQ(unregistered.findLibreOffice(), QString());

    const Registered registered(office);
    LibreOfficeOutput output(settings);
    EXPECT_EQ(QDir::fromNativeSeparators(output.findLibreOffice()),
              QFileInfo(office).absoluteFilePath());

    // No lpstat on Windows: Windows itself is asked for the default printer. Wine has none
    // here, so the office is never started.
    DWORD size = 0;
    if (GetDefaultPrinterW(nullptr, &size) || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        GTEST_SKIP() << "this Windows has a default printer";
    const Status printed = output.print(copy);
    ASSERT_FALSE(printed.ok());
    EXPECT_EQ(printed.error(), noDefaultPrinterMessage(Platform::Windows));
}

} // namespace
} // namespace kvitor

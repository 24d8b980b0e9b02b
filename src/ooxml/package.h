#pragma once

#include "common/reason.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace kvitor::ooxml {

// Limits that keep a damaged or hostile archive from exhausting memory: with them, opening,
// filling and writing a template fits in 512 MiB of address space. The program's own
// templates are a few kilobytes.
struct PackageLimits {
    qint64 maxArchiveBytes = 16LL * 1024 * 1024;
    qint64 maxPartBytes = 16LL * 1024 * 1024;
    qint64 maxTotalBytes = 64LL * 1024 * 1024;
    qint64 maxParts = 10000;
};

// Messages: the units of the built-in engine (package, xml, packageparts, worddocument,
// workbook) give two kinds of failure text, in Russian. A reason is a sentence fragment,
// lowercase and without the final period ("архив ZIP повреждён (…)"), that the engine
// completes: "Не удалось открыть шаблон «…»: <reason>." on opening, "Шаблон повреждён:
// <reason>." when a picture is placed. A sentence is shown as it is. Each function below
// says which it gives; OoxmlApplication hands only sentences on. Reading the package and
// the template file (templatefile.h) give their reasons as a Reason (common/reason.h),
// which cannot be shown without that sentence; the other units still give them as text.

// An OOXML package (a ZIP archive) held in memory, part by part, in archive order. It keeps
// the archive it was read from, so that writing it copies every part left unchanged as it
// is stored there, without inflating and compressing it again.
class Package {
public:
    // Reads every part of the archive in `bytes`. A damaged archive, a part larger than the
    // limits or a part that does not inflate fails with a reason.
    static Reasoned<Package> fromBytes(const QByteArray& bytes, const PackageLimits& limits = {});

    bool contains(const std::string& name) const;
    // The part's bytes; null when the package lacks it.
    const QByteArray* part(const std::string& name) const;
    // Replaces the part, or adds it at the end.
    void setPart(const std::string& name, QByteArray bytes);
    void removePart(const std::string& name);
    const std::vector<std::pair<std::string, QByteArray>>& parts() const { return m_parts; }
    // Whether writing copies the part from the archive read, still compressed: it was
    // neither replaced nor added since, and is stored there deflated or uncompressed.
    bool copiedAsStored(const std::string& name) const;

    // Writes the package as a new ZIP file at `path`, replacing any file there: the parts
    // copied as stored, the others compressed anew, but pictures compressed already
    // (PNG, JPEG, GIF), which are stored uncompressed. On failure, a sentence, no file is
    // left at `path`.
    Status writeTo(const QString& path) const;

private:
    std::vector<std::pair<std::string, QByteArray>> m_parts;
    // For every part, its index in m_archive when it is copied as stored, otherwise -1.
    std::vector<qint64> m_storedIndex;
    QByteArray m_archive;
};

// Whether the bytes start as a ZIP archive does.
bool looksLikeZip(const QByteArray& bytes);
// Whether the bytes start as an old binary Office file (.doc, .xls) does.
bool looksLikeCompoundFile(const QByteArray& bytes);

} // namespace kvitor::ooxml

#pragma once

// Where a text report is written, written whole or not at all.
//
// A file (Damage.txt, or a port that names a file) is written into a new temporary file in
// the same folder, created readable by the user only; commit() checks every write, flushes
// it to the disk, closes it and renames it over the file's name in one step. Until then the
// name keeps what it held; a report that fails leaves no partial file under it. A link at the
// name is replaced, never followed (for a port, which the administrator may point at a
// device through a link, the link is followed).
//
// A device (a printer port, a pipe) cannot be replaced in one step: it is written when the
// report is complete, every write checked, and its close checked.
//
// Failures raise ModuleError 57 ("Device I/O error") or 75 ("Path/File access error") with
// the system's reason (a full disk, the file-size limit, a missing folder...).

#include <QIODevice>
#include <QString>

#include <memory>

namespace dmgclr {

class ReportOutput : public QIODevice {
public:
    // Finishes the output: the report is in its place. Raises on any failure (the temporary
    // file is then removed and the name keeps what it held).
    virtual void commit() = 0;
    // Gives up: nothing more is written; a temporary file is removed.
    virtual void discard() = 0;
    // Where the report goes, for the user.
    virtual QString destination() const = 0;
};

enum class LinkAtName { Replace, Follow };

std::unique_ptr<ReportOutput> openReportOutput(const QString &path, LinkAtName links);

} // namespace dmgclr

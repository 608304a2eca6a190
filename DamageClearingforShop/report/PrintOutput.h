#pragma once

// Where the text report goes and how its pages are drawn.
//
// "To Screen" writes Damage.txt into the screen report folder: the user's Documents folder
// (created when missing; the home folder, then the user's own folder in the temporary
// folder, when it cannot be).
// The platform's editor program (edit.com under the Windows directory) opens it where that
// program exists; elsewhere the built-in viewer shows it.

#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;

namespace dmgclr {

// The Windows directory of the system (GetWindowsDirectory); empty where there is none.
QString windowsDirectory();

// The editor command for a Windows directory: directory & "\command\edit.com " when the
// directory contains "WINDOWS" (case-sensitive), else directory & "\system32\edit.com "
// (both with one trailing blank).
QString fnEditorCommand(const QString &windowsDirectory);

// Whether the program of an editor command (its text without the trailing blank) exists.
bool editorProgramExists(const QString &editorCommand);

// The folder and full path of Damage.txt; setScreenReportFolder replaces the folder (an
// empty text restores the default).
QString screenReportFolder();
QString screenReportPath();
void setScreenReportFolder(const QString &folder);

// The user's own folder under the temporary folder (made with access for the user only),
// where Damage.txt goes when there is no Documents or home folder to write. Raises 75 when a
// folder of that name exists that is not the user's own and private.
QString privateTemporaryFolder();

// The text report's pages: its lines split at form feeds (a line holding a form feed ends
// its page; the characters after it start the next). Line ends CR LF or LF.
QList<QStringList> textReportPages(const QString &text);

// Draws text pages in a fixed-pitch font sized so that the widest line fits the page,
// one report page per printed page (a page taller than the paper continues on the next).
void paintTextPages(QPainter &painter, QPagedPaintDevice &device, const QList<QStringList> &pages);

// Writes the text pages into a PDF; failure raises 75.
void writeTextReportPdf(const QList<QStringList> &pages, const QString &path, const QString &title);

} // namespace dmgclr

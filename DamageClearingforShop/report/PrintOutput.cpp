/*
 * Decides where the screen copy of the text report is written and which editor opens it, and turns
 * the report text into printed pages. textReportPages splits the text at form feeds into pages of
 * lines. paintTextPages picks one fixed-pitch size for the whole document from its widest line and
 * draws every line through paintReportLine, so all columns keep one character grid.
 * writeTextReportPdf wraps that drawing in a PDF writer. The screen folder is process-wide state:
 * setScreenReportFolder replaces it until it is set to empty text again.
 */
#include "report/PrintOutput.h"

#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "report/ReportLineGrid.h"
#include "report/TextReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// A function-local static, so the override lasts for the life of the process; empty text means
// screenReportFolder searches for its default.
QString &screenFolderOverride()
{
    static QString folder;
    return folder;
}

QFont fixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

} // namespace

QString windowsDirectory()
{
#ifdef Q_OS_WIN
    wchar_t buffer[260] = {};
    const UINT length = GetWindowsDirectoryW(buffer, 260);
    // GetWindowsDirectoryW returns the length it would need when the 260-character buffer is too
    // small, so a length of 260 or more gives empty text, as a failure (zero) does.
    return length > 0 && length < 260 ? QString::fromWCharArray(buffer, int(length)) : QString();
#else
    return {};
#endif
}

QString fnEditorCommand(const QString &windowsDirectory)
{
    // e.g. "C:\WINDOWS" gives "C:\WINDOWS\command\edit.com ", while "C:\Windows" does not match
    // and gives "C:\Windows\system32\edit.com ".
    if (windowsDirectory.contains(u"WINDOWS"_s, Qt::CaseSensitive))
        return windowsDirectory + u"\\command\\edit.com "_s;
    return windowsDirectory + u"\\system32\\edit.com "_s;
}

bool editorProgramExists(const QString &editorCommand)
{
    const QString program = editorCommand.trimmed();
    // An empty Windows directory yields a command that starts with a backslash, such as
    // "\system32\edit.com", so that case counts as no editor rather than a path from the current
    // drive's root.
    if (program.isEmpty() || program.startsWith(u'\\'))
        return false;
    return QFileInfo(QDir::fromNativeSeparators(program)).isFile();
}

QString screenReportFolder()
{
    if (!screenFolderOverride().isEmpty())
        return screenFolderOverride();
    for (const QString &candidate : {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                     QDir::homePath()}) {
        // mkpath creates a missing Documents folder; a candidate that cannot be created or is not
        // writable passes to the next one, and when both fail the private temporary folder is
        // used, which may raise 75.
        if (!candidate.isEmpty() && QDir().mkpath(candidate) && QFileInfo(candidate).isWritable())
            return candidate;
    }
    return privateTemporaryFolder();
}

QString privateTemporaryFolder()
{
#ifdef Q_OS_UNIX
    // Never a fixed name in the shared temporary folder: a folder of this user's own, which
    // nobody else can plant a file or a link in.
    const QString folder = QDir(QDir::tempPath()).filePath(u"dmgclr-%1"_s.arg(::getuid()));
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat st {};
    // lstat, not stat, so a link at the name is not taken for a directory; the folder must also
    // belong to this user and grant no group or other permission bits.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 0077) != 0)
        throw ModuleError(75, ClassNamePrefix,
                          u"Path/File access error: the report folder %1 is not this user's own; remove it or "
                          "give the user a home folder."_s.arg(folder));
    return folder;
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#endif
}

QString screenReportPath()
{
    return QDir(screenReportFolder()).filePath(u"Damage.txt"_s);
}

void setScreenReportFolder(const QString &folder)
{
    screenFolderOverride() = folder;
}

QList<QStringList> textReportPages(const QString &text)
{
    // Starts with one empty page, so an empty text, or one holding only a line end, gives one page
    // with no lines.
    QList<QStringList> pages(1);
    QString body = text;
    body.replace(u"\r\n"_s, u"\n"_s);
    // Only one final line end is dropped, so the text's own last line end does not add an empty
    // line at the foot of the last page.
    if (body.endsWith(u'\n'))
        body.chop(1);
    if (body.isEmpty())
        return pages;
    for (const QString &line : body.split(u'\n')) {
        QString rest = line;
        qsizetype ff;
        // e.g. "ab", form feed, "cd" appends "ab" to the current page, opens a new page and leaves
        // "cd" for it; a line that is only a form feed adds the new page and nothing else.
        while ((ff = rest.indexOf(QChar(12))) >= 0) {
            const QString before = rest.left(ff);
            if (!before.isEmpty())
                pages.last().append(before);
            pages.append(QStringList());
            rest = rest.mid(ff + 1);
        }
        // An empty line without a form feed is a blank report line and is kept; the empty
        // remainder after a trailing form feed is not.
        if (!rest.isEmpty() || line.indexOf(QChar(12)) < 0)
            pages.last().append(rest);
    }
    return pages;
}

void paintTextPages(QPainter &painter, QPagedPaintDevice &device, const QList<QStringList> &pages)
{
    const QRectF paper = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // At least 20 positions, so a page of short lines is not drawn in an oversized font.
    qsizetype widest = 20;
    for (const QStringList &page : pages)
        for (const QString &line : page)
            widest = std::max<qsizetype>(widest, reportPositions(line));
    QFont font = fixedFont();
    // Find the largest pixel size (up to 10 pt) at which the widest line fits.
    const double pointPixels = device.logicalDpiX() / 72.0;
    // e.g. at 300 dpi a point is 4.17 pixels, so the search starts at 41 pixels and steps down one
    // pixel at a time, stopping at 1 when nothing larger fits.
    int pixels = std::max(1, int(10 * pointPixels));
    for (; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font, &device).horizontalAdvance(QString(widest, u'M')) <= paper.width())
            break;
    }
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &device);
    const double lineHeight = metrics.lineSpacing();
    const double advance = metrics.horizontalAdvance(u'M');
    // At least one line per paper, even when a single line is taller than the paint area.
    const int perPaper = std::max(1, int(paper.height() / lineHeight));
    bool first = true;
    for (const QStringList &page : pages) {
        // A report page longer than perPaper lines continues on further papers; an empty report
        // page still takes one paper.
        for (qsizetype start = 0; start < std::max<qsizetype>(page.size(), 1); start += perPaper) {
            if (!first)
                device.newPage();
            first = false;
            double y = metrics.ascent();
            for (qsizetype i = start; i < std::min<qsizetype>(page.size(), start + perPaper); ++i) {
                paintReportLine(painter, QPointF(0, y), advance, page[i]);
                y += lineHeight;
            }
        }
    }
}

void writeTextReportPdf(const QList<QStringList> &pages, const QString &path, const QString &title)
{
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(u"Damage Clearing for Shop"_s);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&writer))
        throw ModuleError(75, ClassNamePrefix, u"The PDF file %1 cannot be written."_s.arg(QDir::toNativeSeparators(path)));
    paintTextPages(painter, writer, pages);
    // end() is checked as well, because the PDF is finished and written only when painting ends.
    if (!painter.end())
        throw ModuleError(75, ClassNamePrefix, u"The PDF file %1 cannot be written."_s.arg(QDir::toNativeSeparators(path)));
}

} // namespace dmgclr

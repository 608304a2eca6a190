// The text report's output failing or being tampered with: a full disk or device, the
// file-size limit, a folder or a missing folder as the port, a report that fails half-way,
// settings that cannot make a report, a link planted at Damage.txt, control characters in the
// data, and settings files that are not settings files. No case leaves a partial report where
// the user would take it for the whole one, and every failure says so.

#include "PrintFixture.h"

#include "module/basShopClearing.h"
#include "report/PrintSettings.h"
#include "report/ReportOutput.h"

#include <QBuffer>
#include <QDirIterator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

// Files in the folder other than the settings file (temporary files left behind show here).
QStringList filesIn(const QString &folder)
{
    // The listing includes hidden and system entries, so a temporary file whose name starts with a
    // dot is counted too. Only ShopSetting.txt is left out.
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name != u"ShopSetting.txt"_s)
            out.append(name);
    return out;
}

// Collects the texts of the message boxes recorded by unhandledMessageBoxes, so tests can count
// them and check how they begin.
QStringList boxTexts()
{
    QStringList out;
    for (const ShownMessageBox &box : unhandledMessageBoxes())
        out.append(box.text);
    return out;
}

} // namespace

// Each test drives TextReport or the settings reader into one failure and checks three things: the
// return value, the single message shown and the files left behind in the fixture folder.
class TestPrintFaults : public QObject {
    Q_OBJECT

private slots:
    void outputFails_data();
    void outputFails();
    void failedReportKeepsTheEarlierWhole();
    void badLayoutSendsNothing_data();
    void badLayoutSendsNothing();
    void linkAtScreenFileNotFollowed();
    void privateFolder();
    void controlCharactersNotPrinted();
    void unreadableSettings_data();
    void unreadableSettings();
};

void TestPrintFaults::outputFails_data()
{
    // port is the value given to the port setting, and "limit" is a marker that stands for big.txt
    // under a small file-size limit. said only has to appear somewhere in the message.
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("said");
    QTest::newRow("device full (/dev/full)") << u"/dev/full"_s << u"No space left on device"_s;
    QTest::newRow("file size limit (ulimit -f)") << u"limit"_s << u"File too large"_s;
    QTest::newRow("folder missing") << u"nofolder/out.txt"_s << u"No such file or directory"_s;
    QTest::newRow("a folder") << u"sub"_s << u"it is a folder"_s;
    QTest::newRow("no port") << u""_s << u"names no file or device"_s;
}

void TestPrintFaults::outputFails()
{
    QFETCH(QString, port);
    QFETCH(QString, said);
    PrintFixture f;
    // Adds enough items that the report goes past the 4096-byte limit set below.
    f.addItems(7, 300);
    // The "sub" folder exists so that the "a folder" row can name it as the port.
    QDir(f.dir.path()).mkdir(u"sub"_s);
    f.set(u"port"_s, port == u"limit"_s ? u"big.txt"_s : port);

    // The current limit and the SIGXFSZ handler are saved first. Because SIGXFSZ is ignored, a
    // write past RLIMIT_FSIZE fails with EFBIG ("File too large") instead of killing the test
    // process.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (port == u"limit"_s) {
        rlimit small = before;
        small.rlim_cur = 4096;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    TextReport report;
    const bool done = report.PrintBill(7);
    // Both are restored straight after PrintBill and before any check. A failing QVERIFY returns
    // at once and would otherwise leave the limit on the process.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!done);
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/PrintBill "_s});
    const QStringList boxes = boxTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(u"The report was not printed: "_s) && boxes[0].contains(said), qPrintable(boxes[0]));
    // A failed report names no destination.
    QVERIFY(report.destination().isEmpty());
    // Nothing partial and no temporary file left in the application folder.
    QCOMPARE(filesIn(f.dir.path()), QStringList{});
}

void TestPrintFaults::failedReportKeepsTheEarlierWhole()
{
    PrintFixture f;
    // The first report of three items succeeds and writes OUT.TXT in the fixture folder. The file
    // has no read permission for group or others.
    f.addItems(7, 3);
    TextReport first;
    QVERIFY(first.PrintBill(7));
    const QString port = f.dir.filePath(u"OUT.TXT"_s);
    const QString whole = PrintFixture::readFile(port);
    QVERIFY(whole.contains(u"Item 3"_s));
    QCOMPARE(first.destination(), QDir::toNativeSeparators(port));
    QCOMPARE(QFile::permissions(port) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Clearing 8 has no items: the report fails after its output was opened.
    f.addClearing(8, u"DC8"_s);
    TextReport second;
    // The second report fails. OUT.TXT must still hold the first report byte for byte, no other
    // file may remain, and exactly one box is shown.
    QVERIFY(!second.PrintBill(8));
    QCOMPARE(PrintFixture::readFile(port), whole);
    QCOMPARE(filesIn(f.dir.path()), QStringList{u"OUT.TXT"_s});
    QCOMPARE(boxTexts().size(), 1);
}

void TestPrintFaults::badLayoutSendsNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("negative page width") << u"pagewidth"_s << u"-80"_s;
    QTest::newRow("zero page width") << u"pagewidth"_s << u"0"_s;
    QTest::newRow("page width narrower than the columns") << u"pagewidth"_s << u"20"_s;
    QTest::newRow("negative column") << u"Qty"_s << u"-10"_s;
}

void TestPrintFaults::badLayoutSendsNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    PrintFixture f;
    f.addItems(7, 5);
    f.set(key, value);
    QByteArray sent;
    TextReport report;
    // The port opener is replaced by one that writes into sent through a QBuffer, so whatever
    // would reach the printer can be inspected.
    report.setPortOpener([&](const QString &) {
        auto buffer = std::make_unique<QBuffer>(&sent);
        buffer->open(QIODevice::WriteOnly);
        return buffer;
    });
    const bool done = report.PrintBill(7);
    // Both outcomes are accepted: either the layout is printed in full and ends with CRLF, or
    // nothing at all is sent and one message starts with "The report was not printed".
    if (done) {
        // A layout the report can make is sent whole.
        QVERIFY(sent.contains("Grand Total:"));
        QVERIFY(sent.endsWith("\r\n"));
    } else {
        // Otherwise nothing of it reaches the printer, and the user is told.
        QCOMPARE(sent, QByteArray());
        QCOMPARE(boxTexts().size(), 1);
        QVERIFY(boxTexts().first().startsWith(u"The report was not printed"_s));
    }
}

void TestPrintFaults::linkAtScreenFileNotFollowed()
{
    PrintFixture f;
    f.addItems(7, 2);
    const QString victim = f.dir.filePath(u"victim.txt"_s);
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // The screen file is a symbolic link to victim.txt before printing.
    QVERIFY(QFile::link(victim, f.screenFile()));
    bool done = false;
    const QString text = f.print(7, &done);
    QVERIFY(done);
    QVERIFY(text.contains(u"Item 2"_s));
    // Printing must succeed and leave victim.txt unchanged. A regular file that only its owner can
    // read replaces the link.
    QCOMPARE(PrintFixture::readFile(victim), u"precious"_s);
    QVERIFY(!QFileInfo(f.screenFile()).isSymLink());
    QCOMPARE(QFile::permissions(f.screenFile()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TestPrintFaults::privateFolder()
{
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("TMPDIR");
    // Points TMPDIR at a fresh folder. The private folder is then expected at "dmgclr-<uid>"
    // inside it, with mode exactly 0700.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString expected = QDir(tmp.path()).filePath(u"dmgclr-%1"_s.arg(::getuid()));
    const QString folder = privateTemporaryFolder();
    QCOMPARE(folder, expected);
    struct stat st {};
    // lstat does not follow links, so the mode is the folder's own.
    QVERIFY(::lstat(QFile::encodeName(folder).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));

    // A folder of that name planted as a link (or open to others) is refused, never used.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir(tmp.path()).mkdir(u"elsewhere"_s));
    // The private folder is replaced by a link to another folder, and the next call must throw
    // error 75.
    QVERIFY(QFile::link(QDir(tmp.path()).filePath(u"elsewhere"_s), folder));
    bool refused = false;
    try {
        privateTemporaryFolder();
    } catch (const ModuleError &e) {
        // The result is only recorded here and checked after TMPDIR is restored. A QVERIFY inside
        // the catch would return early and leave TMPDIR changed.
        refused = e.number() == 75;
    }
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    QVERIFY(refused);
}

void TestPrintFaults::controlCharactersNotPrinted()
{
    PrintFixture f;
    // The item names, remarks and "done by" text carry ESC, form feed, BEL and U+009B. The
    // expected texts show each such character printed as a space, so "Wet\x1b@reset\x0cfeed\x07"
    // reads "Wet @reset feed ".
    f.addItems(7, 2, {u"Rice\x1b" "E bold"_s, u"Oil\x0c" "page"_s});
    f.exec(u"update LOsShopDamageClearingHeader set dchRemarks = ?, dchclearingdoneby = ? where dchclearingid = 7"_s,
           {u"Wet\x1b@reset\x0c" "feed\x07"_s, u"Ravi\x9b" "2J"_s});
    f.set(u"PrintCompanyName"_s, u"1"_s);
    // A message consisting only of a form feed, with the footer printed on each page, must not
    // bring its own page break into the output.
    f.addMessage(1, u"L"_s, QString(QChar(12)));
    f.set(u"printfooterineachpage"_s, u"1"_s);
    bool done = false;
    const QString text = f.print(7, &done);
    QVERIFY(done);
    QVERIFY(text.contains(u"Remarks     :Wet @reset feed "_s));
    QVERIFY(text.contains(u"Rice E bold"_s));
    // The output is split on CRLF, so the line ends themselves are not counted. Any other C0 or C1
    // control character found inside a line is counted.
    const QStringList lines = text.split(u"\r\n"_s);
    int ownCodes = 0;
    for (const QString &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t c = line[i].unicode();
            const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
            if (!control)
                continue;
            // Only the report's own codes: the wide-print pair opening the company line.
            const bool own = (i < 2 && line.startsWith(QString(QChar(14)) + QChar(15)));
            QVERIFY2(own, qPrintable(u"control %1 in: "_s.arg(int(c)) + line));
            ++ownCodes;
        }
        QVERIFY2(line != QString(QChar(12)), "a form feed came from the data (one page only)");
    }
    // Exactly two control characters may remain: the 14 and 15 pair that opens the company line.
    QCOMPARE(ownCodes, 2);
}

void TestPrintFaults::unreadableSettings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("a folder") << u"folder"_s << u"it is a folder"_s;
    QTest::newRow("UTF-16") << u"utf16"_s << u"not plain text"_s;
    QTest::newRow("binary") << u"binary"_s << u"not plain text"_s;
    // The "huge" file is the text followed by 16 × 1024 lines of 1024 bytes each, which is 16 MiB.
    QTest::newRow("16 MB") << u"huge"_s << u"larger than a settings file"_s;
}

void TestPrintFaults::unreadableSettings()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    PrintFixture f;
    const QString path = f.dir.filePath(u"ShopSetting.txt"_s);
    // The fixture's own settings file is removed first, so that the path can hold the folder or
    // the crafted file instead.
    QFile::remove(path);
    if (kind == u"folder"_s) {
        QVERIFY(QDir(f.dir.path()).mkdir(u"ShopSetting.txt"_s));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString text = u"printtoscreen :=1\r\npagewidth :=80\r\n"_s;
        if (kind == u"utf16"_s) {
            // A UTF-16 byte-order mark, followed by the text's raw UTF-16 units.
            file.write("\xff\xfe");
            file.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        } else if (kind == u"binary"_s) {
            // Ten non-text bytes, followed by otherwise valid settings text.
            file.write(QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + text.toUtf8());
        } else {
            file.write(text.toUtf8());
            const QByteArray filler = QByteArray(1023, 'x') + '\n';
            for (int i = 0; i < 16 * 1024; ++i)
                file.write(filler);
        }
    }
    // FileCode returns an empty string for an unreadable file. It shows exactly one message and
    // reports the routine "basShopClearing/FileCode ".
    QCOMPARE(FileCode(u"printtoscreen"_s, path), QString());
    const QStringList boxes = boxTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(u"The settings file ShopSetting.txt cannot be read: "_s) && boxes[0].contains(said),
             qPrintable(boxes[0]));
    QCOMPARE(reportedRoutines(), QStringList{u"basShopClearing/FileCode "_s});
    // Printing stops at the first setting, with that one message.
    clearUnhandledMessageBoxes();
    TextReport report;
    QVERIFY(!report.PrintBill(7));
    QVERIFY(boxTexts().first().startsWith(u"The settings file ShopSetting.txt cannot be read: "_s));
}

QTEST_GUILESS_MAIN(TestPrintFaults)
#include "tst_print_faults.moc"

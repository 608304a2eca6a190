// The settings file reader.

#include "ModuleTestDb.h"

#include "module/basShopClearing.h"
#include "base/MsgBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// init sets this as the context's message box caption, and every box is expected to carry it as
// its title.
const QString Caption = u"Damage Clearing"_s;

QString invalidParameter(const QString &key)
{
    // The expected text for an unreadable key: the key followed by two blanks and the rest of the
    // message.
    return key + u"  invalid parameter in Settings.ini file"_s;
}

} // namespace

class TestModuleSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void reads_data();
    void reads();
    void missingFileEveryTime();
    void unreadableLineThenFreshRead();

private:
    QString writeFile(const QByteArray &content);

    // Recreated in init, so each test writes into its own empty directory, which is removed with
    // the object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestModuleSettingsFile::init()
{
    test::freshModuleContext();
    moduleContext().strMsgboxCaption = Caption;
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestModuleSettingsFile::writeFile(const QByteArray &content)
{
    // The file name never changes, so a second write replaces the content, which
    // unreadableLineThenFreshRead relies on.
    const QString path = m_dir->filePath(u"ShopSetting.txt"_s);
    QFile file(path);
    // qFatal ends the run, since every later check would read the wrong content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the settings file");
    return path;
}

void TestModuleSettingsFile::reads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");   // empty: no message
    QTest::addColumn<bool>("reported");

    // Lines are "name :=value" ended by CR LF; the key is matched without regard to case, the
    // first matching line wins, and everything after the first ":=" is the value, leading blanks
    // and later ":=" included.
    const QByteArray demo = "printtoscreen :=1\r\nport :=LPT1\r\ncopies :=2\r\n";
    QTest::newRow("key in upper case") << demo << u"PORT"_s << u"LPT1"_s << QString() << false;
    QTest::newRow("key in mixed case") << demo << u"Port"_s << u"LPT1"_s << QString() << false;
    QTest::newRow("first line") << demo << u"printtoscreen"_s << u"1"_s << QString() << false;
    QTest::newRow("first match wins") << QByteArray("port :=LPT1\r\nport :=LPT2\r\n") << u"port"_s << u"LPT1"_s
                                      << QString() << false;
    // Without a blank before ":=" the full key is not found, while a key one character shorter is:
    // the character just before ":=" is expected to be dropped from the name.
    QTest::newRow("no blank before :=") << QByteArray("printtoscreen:=1\r\n") << u"printtoscreen"_s
                                        << u"NotFound"_s << invalidParameter(u"printtoscreen"_s) << false;
    QTest::newRow("no blank before :=, name cut") << QByteArray("printtoscreen:=1\r\n") << u"printtoscree"_s
                                                  << u"1"_s << QString() << false;
    QTest::newRow("key no line names") << demo << u"Seperator"_s << u"NotFound"_s
                                       << invalidParameter(u"Seperator"_s) << false;
    // An empty file, like an unknown key, gives "NotFound" and one critical box.
    QTest::newRow("empty file") << QByteArray() << u"port"_s << u"NotFound"_s << invalidParameter(u"port"_s) << false;
    QTest::newRow("empty value") << QByteArray("port :=\r\ncopies :=2\r\n") << u"port"_s << QString() << QString()
                                 << false;
    // A value of exactly NOTFOUND comes back empty, while the lower-case form is returned
    // unchanged.
    QTest::newRow("NOTFOUND value") << QByteArray("port :=NOTFOUND\r\n") << u"port"_s << QString() << QString() << false;
    QTest::newRow("lower-case notfound value") << QByteArray("port :=notfound\r\n") << u"port"_s << u"notfound"_s
                                               << QString() << false;
    QTest::newRow("value keeps leading blanks") << QByteArray("header :=  Shop A \r\n") << u"header"_s
                                                << u"  Shop A "_s << QString() << false;
    QTest::newRow("value holding :=") << QByteArray("x :=a:=b\r\n") << u"x"_s << u"a:=b"_s << QString() << false;
    // Line feeds alone, carriage returns alone and a last line without any end are all expected to
    // be read.
    QTest::newRow("line feeds only") << QByteArray("a :=1\nport :=LPT1\n") << u"port"_s << u"LPT1"_s << QString()
                                     << false;
    QTest::newRow("carriage returns only, no final line end") << QByteArray("a :=1\rport :=LPT1") << u"port"_s
                                                              << u"LPT1"_s << QString() << false;
    QTest::newRow("line without := after the key") << QByteArray("port :=LPT1\r\nbroken\r\n") << u"port"_s
                                                   << u"LPT1"_s << QString() << false;
    // A bad line before the key stops the read with an empty answer, no box and one report; a bad
    // line after the key is never reached. A line starting with ":=" and an empty line count as
    // bad too.
    QTest::newRow("line without := before the key") << QByteArray("a :=1\r\nbroken\r\nport :=LPT1\r\n") << u"port"_s
                                                    << QString() << QString() << true;
    QTest::newRow(":= first before the key") << QByteArray(":=x\r\nport :=LPT1\r\n") << u"port"_s << QString()
                                             << QString() << true;
    QTest::newRow("empty line before the key") << QByteArray("a :=1\r\n\r\nport :=LPT1\r\n") << u"port"_s
                                               << QString() << QString() << true;
}

void TestModuleSettingsFile::reads()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, reported);

    const QString path = writeFile(content);
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    QCOMPARE(FileCode(key, path), answer);

    QCOMPARE(boxes.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().style, vbCritical | vbOKOnly);
        QCOMPARE(boxes.last().title, Caption);
    }
    // The routine name in the report ends with a blank, and the comparison is exact.
    const QStringList expectedReports = reported ? QStringList{u"basShopClearing/FileCode "_s} : QStringList();
    QCOMPARE(test::reportedRoutines(), expectedReports);
}

void TestModuleSettingsFile::missingFileEveryTime()
{
    // Each call with a missing file is expected to return empty and show the not-found box again,
    // and both are recorded as errors from FileCode with number 53.
    const QString path = m_dir->filePath(u"NoSuchFile.txt"_s);
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    for (int call = 1; call <= 2; ++call) {
        QCOMPARE(FileCode(u"port"_s, path), QString());
        QCOMPARE(boxes.count(), call);
        QCOMPARE(boxes.last().text, u" Settings.ini file not found"_s);
        QCOMPARE(boxes.last().style, vbCritical | vbOKOnly);
        QCOMPARE(boxes.last().title, Caption);
    }
    const QList<TrackedError> errors = clsFaultKit::recentErrors();
    QCOMPARE(errors.size(), 2);
    for (const TrackedError &e : errors) {
        QCOMPARE(e.formName, u"basShopClearing"_s);
        QCOMPARE(e.routineName, u"FileCode "_s);
        QCOMPARE(e.number, 53);
    }
}

void TestModuleSettingsFile::unreadableLineThenFreshRead()
{
    const QString path = writeFile("a :=1\r\nbroken\r\nport :=LPT1\r\n");
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    // The bad line ends the read before port is reached: empty answer, one report and no box.
    QCOMPARE(FileCode(u"port"_s, path), QString());
    QCOMPARE(test::reportedRoutines().size(), 1);
    // Each call starts from the top of the file again.
    QCOMPARE(FileCode(u"a"_s, path), u"1"_s);
    // Port fails again after "a" was read successfully, and the failure is reported a second time,
    // still without a box.
    QCOMPARE(FileCode(u"port"_s, path), QString());
    QCOMPARE(test::reportedRoutines().size(), 2);
    QCOMPARE(boxes.count(), 0);
    // Nothing is kept between calls: a corrected file is read as it now is.
    writeFile("port :=LPT2\r\n");
    QCOMPARE(FileCode(u"port"_s, path), u"LPT2"_s);
}

QTEST_GUILESS_MAIN(TestModuleSettingsFile)
#include "tst_module_settingsfile.moc"

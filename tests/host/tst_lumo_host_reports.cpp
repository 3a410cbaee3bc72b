// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host's reports read field by field, from a plug-in whose every answer differs;
// every reason that a report can carry, from a file that gives it; image paths that lead
// out of the skin; and the home page's description.

#include "child_report.h"
#include "home_page_renderer.h"
#include "json_report_writer.h"
#include "report_fields.h"
#include "text_report_writer.h"

#include <LumoPluginHost/result.h>

#include <plugin_host/child_engine_p.h>

#include "peak_memory.h"
#include "host_report.h"
#include "program_run.h"

#include <QtTest>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QTemporaryDir>

#include <cstddef>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

using LumoHost::ChildReport;
using LumoHost::HomePageRenderer;
using LumoHost::JsonReportWriter;
using LumoHost::PluginReport;
using LumoHost::ReportFields;
using LumoHost::TextReportWriter;
using LumoPluginHost::ChildEngine;

namespace {

const QString modulePath = QStringLiteral(PLUGIN_FILE);

// FIXTURE_DIR has to expand to a string literal, since it is joined to the slash at compile time.
// The name is read as Latin-1.
QString fixture(const char *name)
{
    return QStringLiteral(FIXTURE_DIR "/") + QLatin1String(name);
}

// Initialised before main through fixture, which reads no other global, so the order of these
// constants does not matter.
const QString distinctPlugin = fixture("libdistinct_answers_plugin.so");

using Run = ProgramRun::Result;
using HostReport::onlyPlugin;

// lumo-host with arguments, in the untranslated texts that the rows hold; the validator's
// texts are never translated: it takes no --lang.
ProgramRun hostInC(QStringList arguments)
{
    if (!arguments.contains(QStringLiteral("--validate")))
        arguments = QStringList{QStringLiteral("--lang"), QStringLiteral("C")} + arguments;
    return ProgramRun::host(arguments);
}

// An existing file is truncated, so the rows can be prepared again in the same scratch folder. A
// short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the module with one name in it, and its terminating NUL, replaced by another
// of the same length.
QString patchedModule(const QString &copy, const QByteArray &name, const QByteArray &replacement)
{
    // An unreadable module gives an empty image, in which no name is found, so the function then
    // returns an empty path.
    QByteArray image = contents(modulePath);
    bool found = false;
    // Searching with the NUL included passes over longer names that merely begin with this one.
    // The equal length keeps every offset in the library valid; a longer replacement would
    // overwrite what follows the name.
    for (int at = image.indexOf(name + '\0'); at >= 0; at = image.indexOf(name + '\0', at + 1)) {
        image.replace(at, replacement.size(), replacement);
        found = true;
    }
    // An empty path stands for failure, whether the name was not found or the copy could not be
    // written. reasons_data stops at a row with such a path.
    return found && writeFile(copy, image) ? copy : QString();
}

// The reasons that result.h documents, by key: its source of truth.
QStringList documentedReasonKeys()
{
    const QString header = QString::fromUtf8(contents(QStringLiteral(RESULT_HEADER)));
    // Takes the quoted key from a trailing comment such as ///< "not-a-file". Only lower-case
    // letters and hyphens match, so a key with a digit in it would go unnoticed here.
    static const QRegularExpression documented(QStringLiteral("///< \"([a-z-]+)\""));
    QStringList keys;
    for (auto match = documented.globalMatch(header); match.hasNext();)
        keys << match.next().captured(1);
    return keys;
}

// The lowest grey value in the area, from 0 for black to 255 for white. An empty area gives 255.
// QRect's bottom and right are the last row and column inside it, hence the inclusive loops.
int darkest(const QImage &page, const QRect &area)
{
    int found = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            found = qMin(found, qGray(page.pixel(x, y)));
    }
    return found;
}

// Strictly darker: a pixel whose grey value equals level is not counted.
int pixelsDarkerThan(const QImage &page, const QRect &area, int level)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(page.pixel(x, y)) < level ? 1 : 0;
    }
    return count;
}

// How wide the text darker than level is in area: from its leftmost dark column to its rightmost.
int inkWidth(const QImage &page, const QRect &area, int level)
{
    int left = area.right() + 1, right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(page.pixel(x, y)) < level) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return qMax(0, right - left + 1);
}

} // namespace

class TestLumoHostReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fields_data();
    void fields();
    void noRawControlsInTextReport();
    void childReport_data();
    void childReport();
    void childFindings_data();
    void childFindings();
    void findingsOfSuccess_data();
    void findingsOfSuccess();
    void childTextsEscaped();
    void reasons_data();
    void reasons();
    void everyReasonHasARow();
    void imagesOutsideTheSkin_data();
    void imagesOutsideTheSkin();
    void descriptionDrawn();
    void commandLine_data();
    void commandLine();
    void notificationBadgeDrawn();
    void failedFilesDrawnApart();
    void jsonAsQtWritesIt();
    void notificationsFromThreads_data();
    void notificationsFromThreads();
    void sandboxInReports_data();
    void sandboxInReports();
    void cacheKeysOnTheSandbox();
    void scratchFoldersRemoved();
    void bigReports_data();
    void bigReports();
    void reportsWrittenAsTheyCome();

private:
    // One broken file and the reason key that the host must report for it. The default values let
    // a row stop after the reason when it needs neither another user nor extra arguments.
    struct ReasonRow
    {
        const char *name;
        QString file;
        const char *reason;
        bool asNobody = false;
        QStringList arguments = {};
    };
    // Also creates the files that its rows name. It is called by two tests, so each step has to
    // bear being repeated in the same folder.
    QVector<ReasonRow> reasonRows() const;

    // Shared by the tests and removed with its contents when the test object goes. File names in
    // it must therefore differ between tests unless a file is meant to be overwritten.
    QTemporaryDir m_scratch;
    // The reports on the distinct-answers plug-in, one as JSON and one as text, made once in
    // initTestCase and only read afterwards.
    Run m_json;
    Run m_text;
};

void TestLumoHostReports::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // Others may enter the scratch folder, for the rows run as nobody.
    QVERIFY(QFile::setPermissions(m_scratch.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ExeOther));
    m_json = hostInC({ "--json", distinctPlugin }).run();
    m_text = hostInC({ distinctPlugin }).run();
    QCOMPARE(m_json.exitCode, 0);
    QCOMPARE(m_text.exitCode, 0);
}

void TestLumoHostReports::fields_data()
{
    QTest::addColumn<QString>("object"); // of the JSON report's plug-in
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QString>("text"); // the text report's line

    QTest::newRow("plug-in name") << "plugin"
                                  << "name" << QJsonValue("Distinct plug-in") << "  Plug-in name:    Distinct plug-in";
    QTest::newRow("right name") << "plugin"
                                << "rightName" << QJsonValue("Distinct Right") << "  Right name:      Distinct Right";
    QTest::newRow("managers taken") << "plugin"
                                    << "managersTaken" << QJsonValue(2) << "  Managers taken:  2";
    QTest::newRow("widget name") << "entry"
                                 << "widgetName" << QJsonValue("DistinctWidget") << "    Widget name:   DistinctWidget";
    QTest::newRow("view") << "entry"
                          << "view" << QJsonValue(true) << "    View:          yes";
    QTest::newRow("title, a backslash") << "entry"
                                        << "title" << QJsonValue("Distinct title with a \\ backslash")
                                        << "    Title:         \"Distinct title with a \\\\ backslash\"";
    QTest::newRow("icon") << "entry"
                          << "icon" << QJsonValue(true) << "    Icons:         yes, aux yes, yes";
    QTest::newRow("description, a right-to-left override")
        << "entry"
        << "description" << QJsonValue(QStringLiteral("Distinct description \u202Edesrever"))
        << "    Description:   \"Distinct description \\u202edesrever\"";
    // An image not found names what was looked for, and where: the roots the JSON report lists.
    QStringList roots;
    for (const QJsonValue &root :
         QJsonDocument::fromJson(m_json.out).object().value("host").toObject().value("skinRoots").toArray())
        roots << root.toString();
    QTest::newRow("image path 1") << "entry"
                                  << "imagePath1" << QJsonValue("../outside.png")
                                  << "    Image 1:       ../outside.png (not found in the skin: it leads outside the skin)";
    QTest::newRow("image path 2") << "entry"
                                  << "imagePath2" << QJsonValue("Skin/out.png")
                                  << "    Image 2:       Skin/out.png (not found in the skin: looked for Skin/out.png in "
                                         + roots.join(", ") + ")";
    QTest::newRow("resolved image 1") << "entry"
                                      << "resolvedImage1" << QJsonValue() << "";
    QTest::newRow("resolved image 2") << "entry"
                                      << "resolvedImage2" << QJsonValue() << "";
    const QString auxTexts = "    Aux texts:     \"Aux text one\\u2028its second line\", \"Aux text two\"";
    QTest::newRow("aux text 1, a line separator")
        << "entry"
        << "auxText1" << QJsonValue(QStringLiteral("Aux text one\u2028its second line")) << auxTexts;
    QTest::newRow("aux icon 1") << "entry"
                                << "auxIcon1" << QJsonValue(true) << "";
    QTest::newRow("aux text 2") << "entry"
                                << "auxText2" << QJsonValue("Aux text two") << auxTexts;
    QTest::newRow("aux icon 2") << "entry"
                                << "auxIcon2" << QJsonValue(true) << "";
    QTest::newRow("aux data") << "entry"
                              << "auxData" << QJsonValue("int 7") << "    Aux data:      int 7";
    QTest::newRow("aux flag") << "entry"
                              << "auxFlag" << QJsonValue(false) << "    Aux flag:      false";
}

void TestLumoHostReports::fields()
{
    QFETCH(QString, object);
    QFETCH(QString, key);
    QFETCH(QJsonValue, json);
    QFETCH(QString, text);

    const QJsonObject values = onlyPlugin(m_json).value(object).toObject();
    // A missing key would compare as undefined and fail anyway; this check makes the message name
    // the key.
    QVERIFY2(values.contains(key), qPrintable(key));
    QCOMPARE(values.value(key), json);
    if (!text.isEmpty()) {
        // Whole lines are compared, so indentation, padding and anything added at a line's end
        // count as well.
        const QList<QByteArray> lines = m_text.out.split('\n');
        QVERIFY2(lines.contains(text.toUtf8()), m_text.out.constData());
    }
}

// fields finds the escaped forms in their lines; this looks for the characters' UTF-8 bytes
// anywhere in the output, such as E2 80 A8 for the line separator.
void TestLumoHostReports::noRawControlsInTextReport()
{
    // Neither the line separator nor the override reaches a terminal as such.
    for (const QString &character : { QStringLiteral("\u2028"), QStringLiteral("\u202E") })
        QVERIFY2(!m_text.out.contains(character.toUtf8()), m_text.out.constData());
}

// A report whose every kind of member is set, with texts that need escaping.
PluginReport fullReport()
{
    PluginReport report;
    report.file = QStringLiteral("/plugins/libone.so");
    report.hasMetaData = report.converted = report.hasEntry = true;
    report.iid = QStringLiteral("one.iid");
    report.keys = QStringList{QStringLiteral("One"), QStringLiteral("Un \u00e9")};
    report.qtVersion = QStringLiteral("5.15.0");
    report.pluginName = QStringLiteral("One");
    report.managersTaken = 3;
    report.notifications = {{QStringLiteral("text"), QString(), QStringLiteral("a \"quoted\" line\n")},
                            {QStringLiteral("record"), QStringLiteral("lead"), QStringLiteral("\u202e")}};
    report.entry.title = QStringLiteral("One's title \\");
    report.entry.description = QStringLiteral("\u2028");
    report.entry.auxDataValid = true;
    report.entry.auxData = QStringLiteral("int 7");
    report.resolvedImage1 = QStringLiteral("/skin/one.png");
    return report;
}

// The full report as far as a plug-in that gave no widget gets.
PluginReport reportWithoutEntry()
{
    PluginReport report = fullReport();
    report.hasEntry = false;
    report.entry = {};
    report.resolvedImage1.clear();
    return report;
}

void TestLumoHostReports::childReport_data()
{
    QTest::addColumn<bool>("entry"); // of the report sent: fullReport(), or reportWithoutEntry()
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("believed");

    const QByteArray success = ChildReport::write(fullReport());
    const QByteArray withoutEntry = ChildReport::write(reportWithoutEntry());
    QTest::newRow("a success") << true << success << true << true;
    QTest::newRow("a success without its entry") << false << withoutEntry << true << false;
    QTest::newRow("a failure without an entry") << false << withoutEntry << false << true;
    QTest::newRow("a report cut short") << true << success.left(success.size() - 2) << true << false;
    QTest::newRow("a report with more behind it") << true << success + '\0' << true << false;
}

// What a child sends reads back, in both forms, to the very report that the fields write.
void TestLumoHostReports::childReport()
{
    QFETCH(bool, entry);
    QFETCH(QByteArray, sent);
    QFETCH(bool, ok);
    QFETCH(bool, believed);
    for (const bool json : {true, false}) {
        PluginReport read;
        read.file = QStringLiteral("/plugins/libone.so");
        if (!ok)
            read.fail(LumoPluginHost::Reason::NoWidget, QStringLiteral("no widget"));
        QCOMPARE(ChildReport::read(sent, json, &read), believed);
        if (!believed)
            continue;
        PluginReport expected = entry ? fullReport() : reportWithoutEntry();
        expected.result = read.result;
        QCOMPARE(read.ok(), ok);
        QCOMPARE(read.entry.title, expected.entry.title);
        QCOMPARE(read.notificationCount(), int(expected.notifications.size()));
        if (json)
            QCOMPARE(JsonReportWriter::inspectionInDocument(read), JsonReportWriter::inspectionInDocument(expected));
        else
            QCOMPARE(TextReportWriter::inspection(read), TextReportWriter::inspection(expected));
    }
}

void TestLumoHostReports::childFindings_data()
{
    QTest::addColumn<QByteArray>("findings");
    QTest::addColumn<bool>("believed");

    QTest::newRow("none") << QByteArray("{}") << true;
    QTest::newRow("as a child writes them") << ReportFields::compactFindings(fullReport()) << true;
    QTest::newRow("in the order of their keys") << QByteArray("{\"metadata\":{\"keys\":[]},\"plugin\":{}}") << true;
    QTest::newRow("out of order") << QByteArray("{\"plugin\":{},\"metadata\":{}}") << false;
    QTest::newRow("twice") << QByteArray("{\"plugin\":{},\"plugin\":{}}") << false;
    QTest::newRow("a member of the host's") << QByteArray("{\"ok\":true}") << false;
    QTest::newRow("a member that closes the report") << QByteArray("{\"plugin\":{}},\"ok\":true}") << false;
    QTest::newRow("an unfinished string") << QByteArray("{\"plugin\":{\"name\":\"a}}") << false;
    QTest::newRow("a raw line break") << QByteArray("{\"plugin\":{\"name\":\"a\nb\"}}") << false;
    QTest::newRow("bytes that are no UTF-8") << QByteArray("{\"plugin\":{\"name\":\"\xff\"}}") << false;
    QTest::newRow("an unknown escape") << QByteArray("{\"plugin\":{\"name\":\"\\q\"}}") << false;
    QTest::newRow("spaces") << QByteArray("{\"plugin\": {}}") << false;
    QTest::newRow("nested too deep") << QByteArray("{\"plugin\":") + QByteArray(20, '[') + QByteArray(20, ']') + '}'
                                     << false;
    QTest::newRow("a negative count") << QByteArray("{\"plugin\":{\"managersTaken\":-12}}") << true;
    QTest::newRow("a minus alone") << QByteArray("{\"plugin\":{\"managersTaken\":-}}") << false;
    QTest::newRow("a number of no grammar") << QByteArray("{\"plugin\":{\"managersTaken\":1.2.3e}}") << false;
    QTest::newRow("a fraction") << QByteArray("{\"plugin\":{\"managersTaken\":1.5}}") << false;
    QTest::newRow("an exponent") << QByteArray("{\"plugin\":{\"managersTaken\":1e999}}") << false;
    QTest::newRow("a leading zero") << QByteArray("{\"plugin\":{\"managersTaken\":01}}") << false;
    QTest::newRow("minus zero") << QByteArray("{\"plugin\":{\"managersTaken\":-0}}") << false;
    QTest::newRow("more digits than read back") << QByteArray("{\"plugin\":{\"managersTaken\":1234567890123456}}")
                                                << false;
    QTest::newRow("findings of the wrong kind") << QByteArray("{\"entry\":5,\"metadata\":[],\"plugin\":\"x\"}") << false;
    QTest::newRow("an entry that is a list") << QByteArray("{\"entry\":[]}") << false;
    QTest::newRow("notifications that are an object") << QByteArray("{\"notifications\":{}}") << false;
    QTest::newRow("control characters as Qt escapes them")
        << QByteArray("{\"plugin\":{\"name\":\"\\u0001\\t\\u001f\\\"\"}}") << true;
    QTest::newRow("a lone surrogate as Qt escapes it") << QByteArray("{\"plugin\":{\"name\":\"a\\ud800b\\udfff\"}}")
                                                       << true;
    QTest::newRow("an escape of a letter") << QByteArray("{\"plugin\":{\"name\":\"\\u0041\"}}") << false;
    QTest::newRow("an escape in upper case") << QByteArray("{\"plugin\":{\"name\":\"\\u001F\"}}") << false;
    QTest::newRow("a long escape of a tab") << QByteArray("{\"plugin\":{\"name\":\"\\u0009\"}}") << false;
    QTest::newRow("an escaped slash") << QByteArray("{\"plugin\":{\"name\":\"\\/\"}}") << false;
    QTest::newRow("a key twice in a finding") << QByteArray("{\"plugin\":{\"name\":\"a\",\"name\":\"b\"}}") << false;
    QTest::newRow("keys of a finding out of order") << QByteArray("{\"plugin\":{\"rightName\":\"a\",\"name\":\"b\"}}")
                                                    << false;
    // Plain bytes are skipped by the word: each kind of byte at every place in one, and
    // across two, is still told apart from them.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool believed;
    } amidPlain[] = {
        { "a control character", "\x01", false },
        { "a raw line break", "\n", false },
        { "a byte that is no UTF-8", "\xff", false },
        { "a surrogate in UTF-8", "\xed\xa0\x80", false },
        { "an unknown escape", "\\q", false },
        { "a delete", "\x7f", true },
        { "a letter of two bytes", "\xc3\xa9", true },
        { "an escaped quote", "\\\"", true },
        { "an escaped control character", "\\u0001", true },
    };
    for (const auto &row : amidPlain) {
        for (int at = 0; at <= 17; ++at) {
            const QByteArray name = QByteArray(at, 'a') + row.bytes + QByteArray(20 - at, 'b');
            QTest::addRow("%s after %d plain bytes", row.name, at)
                << "{\"plugin\":{\"name\":\"" + name + "\"}}" << row.believed;
        }
    }
}

// Only an object of findings, in the form that a child writes, is written into the document.
void TestLumoHostReports::childFindings()
{
    QFETCH(QByteArray, findings);
    QFETCH(bool, believed);
    PluginReport report;
    QCOMPARE(ReportFields::indentFindings(findings, 2, &report), believed);
    if (!believed)
        return;
    QByteArray document = "{\n    \"plugins\": [\n" + JsonReportWriter::inspectionInDocument(report) + "\n    ]\n}\n";
    const QJsonDocument read = QJsonDocument::fromJson(document);
    QVERIFY2(read.isObject(), document.constData());
    QCOMPARE(read.toJson(QJsonDocument::Indented), document);
}

void TestLumoHostReports::findingsOfSuccess_data()
{
    QTest::addColumn<QByteArray>("findings");
    QTest::addColumn<bool>("success");

    QTest::newRow("as a child writes them") << ReportFields::compactFindings(fullReport()) << true;
    QTest::newRow("the least of a success") << QByteArray("{\"entry\":{},\"metadata\":{},\"plugin\":{}}") << true;
    QTest::newRow("notifications but no plug-in")
        << QByteArray("{\"entry\":{},\"metadata\":{},\"notifications\":[]}") << false;
    QTest::newRow("an entry that is a number") << QByteArray("{\"entry\":5,\"metadata\":{},\"plugin\":{}}") << false;
    QTest::newRow("a plug-in that is a list") << QByteArray("{\"entry\":{},\"metadata\":{},\"plugin\":[]}") << false;
    QTest::newRow("notifications that are an object")
        << QByteArray("{\"entry\":{},\"metadata\":{},\"notifications\":{},\"plugin\":{}}") << false;
}

// A JSON report and a text one take the same findings for those of a success, or neither does.
void TestLumoHostReports::findingsOfSuccess()
{
    QFETCH(QByteArray, findings);
    QFETCH(bool, success);
    PluginReport indented;
    const bool json = ReportFields::indentFindings(findings, 2, &indented) && ReportFields::hasFindingsOfSuccess(indented);
    QCOMPARE(json, success);
    PluginReport read;
    const bool text = ReportFields::readFindings(QJsonDocument::fromJson(findings).object(), &read)
        && ReportFields::hasFindingsOfSuccess(read);
    QCOMPARE(text, success);
}

// Every text of a child's findings is escaped in the text report, the kind of a notification too.
void TestLumoHostReports::childTextsEscaped()
{
    const QByteArray findings = "{\"notifications\":[{\"kind\":\"info\\nPlug-in forged\",\"lead\":null,"
                                "\"message\":\"m\"}],\"plugin\":{}}";
    PluginReport read;
    QVERIFY(ReportFields::readFindings(QJsonDocument::fromJson(findings).object(), &read));
    const QString text = TextReportWriter::inspection(read);
    QVERIFY2(text.contains(QLatin1String("info\\nPlug-in forged")), qPrintable(text));
    for (const QString &line : text.split(QLatin1Char('\n')))
        QVERIFY2(!line.startsWith(QLatin1String("Plug-in forged")), qPrintable(text));
}

QVector<TestLumoHostReports::ReasonRow> TestLumoHostReports::reasonRows() const
{
    const QString fifo = m_scratch.filePath("fifo.so");
    if (!QFileInfo::exists(fifo))
        mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString text = m_scratch.filePath("notes.so");
    writeFile(text, "not a library\n");
    const QString secret = m_scratch.filePath("libsecret.so");
    if (QFile::copy(modulePath, secret))
        QFile::setPermissions(secret, QFileDevice::WriteOwner);
    // Metadata and exports intact, but a library it needs is nowhere: the dynamic loader
    // refuses it, for no missing symbol. (Another machine in e_machine would do on Qt 5
    // only: Qt 6 then reads no metadata.)
    const QByteArray gui
        = "libQt" + QByteArray::number(QT_VERSION_MAJOR) + "Gui.so." + QByteArray::number(QT_VERSION_MAJOR);
    const QString missingLibrary
        = patchedModule(m_scratch.filePath("libNeedsNothing.so"), gui, QByteArray(gui).replace("Qt", "Xt"));
    const QString noInstance
        = patchedModule(m_scratch.filePath("libNoInstance.so"), "qt_plugin_instance", "qt_plugin_instancf");
    // The module with another processor in its ELF header.
    const QString otherMachine = m_scratch.filePath("libOtherMachine.so");
    QByteArray image = contents(modulePath);
#if defined(__aarch64__)
    const quint16 machine = EM_X86_64;
#else
    const quint16 machine = EM_AARCH64;
#endif
    image.replace(int(offsetof(Elf64_Ehdr, e_machine)), int(sizeof machine),
                  QByteArray(reinterpret_cast<const char *>(&machine), int(sizeof machine)));
    writeFile(otherMachine, image);
#if QT_VERSION_MAJOR >= 6
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    const QString qtPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif

    return {
        { "a missing file", m_scratch.filePath("gone.so"), "missing" },
        { "a FIFO", fifo, "not-a-file" },
        { "a device", "/dev/null", "not-a-file" },
        { "a file that may not be read", secret, "unreadable", true },
        { "a text file", text, "not-a-plugin" },
        { "another Qt's plug-in", fixture("libforeign_qt_plugin.so"), "other-qt" },
        { "a symbol that no library defines", fixture("libunresolved_symbol_plugin.so"), "unresolved-symbol" },
        { "a library that is nowhere", missingLibrary, "cannot-load" },
        { "metadata without qt_plugin_instance", noInstance, "no-instance" },
        { "a Qt plug-in of another kind", qtPlugins + "/imageformats/libqgif.so", "other-plugin-kind" },
        { "no UI object", fixture("libno_ui_plugin.so"), "no-ui" },
        { "no widget", fixture("libno_widget_plugin.so"), "no-widget" },
        { "GetTitle throws", fixture("libthrowing_plugin.so"), "threw" },
        { "a crash in the constructor", fixture("libcrash_in_constructor_plugin.so"), "crashed" },
        { "an exit in GetTitle", fixture("libexit_in_title_plugin.so"), "exited" },
        { "a hang in GetWidget", fixture("libhang_in_get_widget_plugin.so"), "timed-out" },
        { "an unsigned line in the protocol", fixture("libunsigned_line_plugin.so"), "bad-report" },
        { "more memory than the limit",
          fixture("libout_of_memory_plugin.so"),
          "out-of-memory",
          false,
          { "--memory-limit", "256" } },
        { "a plug-in for another processor", otherMachine, "other-machine" },
    };
}

void TestLumoHostReports::reasons_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    for (const ReasonRow &row : reasonRows()) {
        // On failure this returns from the function, so the rows after it are not added either. An
        // empty file means that patchedModule could not make its copy.
        QVERIFY2(!row.file.isEmpty(), row.name);
        QTest::newRow(row.name) << row.file << row.asNobody << row.arguments << QString::fromLatin1(row.reason);
    }
}

void TestLumoHostReports::reasons()
{
    QFETCH(QString, file);
    QFETCH(bool, asNobody);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    if (file.startsWith(QDir::rootPath() + "usr"))
        QVERIFY2(QFile::exists(file), qPrintable(file));
    if (reason == QLatin1String("out-of-memory") && !ChildEngine::canLimitMemory())
        QSKIP("this build's children run without a memory limit");

    const Run run = hostInC(QStringList { "--json", "--timeout", "2" } + arguments + QStringList { file })
                        .asNobody(asNobody)
                        .run();
    QCOMPARE(run.exitCode, 1);
    const QJsonObject plugin = onlyPlugin(run);
    QCOMPARE(plugin.value("reason").toString(), reason);
    QVERIFY(!plugin.value("error").toString().isEmpty());
    QVERIFY2(run.err.contains(QFileInfo(file).absoluteFilePath().toUtf8() + ": "), run.err.constData());
}

void TestLumoHostReports::everyReasonHasARow()
{
    QStringList covered;
    for (const ReasonRow &row : reasonRows())
        covered << QLatin1String(row.reason);
    const QStringList keys = documentedReasonKeys();
    QVERIFY(keys.size() > 10);
    // lumo-host reads each file afresh and loads it once in a process (a file named twice is
    // inspected once), so its reports never carry this answer of PluginLoader to a second
    // load of a replaced file: tst_plugin_host's replacedFile gives it.
    // A plug-in refused for having taken an earlier run in process down needs that run:
    // tst_crash_journal gives it.
    const QStringList libraryOnly{QStringLiteral("still-mapped"), QStringLiteral("crashed-before")};
    for (const QString &key : keys) {
        QVERIFY2(LumoPluginHost::reasonKey(LumoPluginHost::reasonFromKey(key)) == key, qPrintable(key));
        QVERIFY2(covered.contains(key) || libraryOnly.contains(key), qPrintable("no row gives " + key));
    }
}

void TestLumoHostReports::imagesOutsideTheSkin_data()
{
    QTest::addColumn<QString>("linkTarget"); // of Skin/out.png, or of Skin when it ends in "/"
    QTest::addColumn<bool>("resolved"); // Skin/out.png

    QTest::newRow("a link inside the skin") << "real.png" << true;
    // A relative link starts from the folder that holds it: from root/Skin, two steps up lead to
    // the folder beside root, where outside.png lies.
    QTest::newRow("a link out of the skin") << "../../outside.png" << false;
    // The slash at the end only tells the test to link the folder. From root, one step up and into
    // elsewhere leads to a folder that also has an out.png.
    QTest::newRow("a skin folder that links out") << "../elsewhere/" << false;
}

void TestLumoHostReports::imagesOutsideTheSkin()
{
    QFETCH(QString, linkTarget);
    QFETCH(bool, resolved);

    // root/../outside.png and elsewhere/out.png are there, outside the root.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.filePath("root");
    QVERIFY(QDir().mkpath(folder.filePath("elsewhere")));
    QVERIFY(writeFile(folder.filePath("outside.png"), "outside"));
    QVERIFY(writeFile(folder.filePath("elsewhere/out.png"), "elsewhere"));
    QVERIFY(QDir().mkpath(root));
    if (linkTarget.endsWith('/')) {
        QVERIFY(QFile::link(linkTarget.chopped(1), root + "/Skin"));
    } else {
        QVERIFY(QDir().mkpath(root + "/Skin"));
        QVERIFY(writeFile(root + "/Skin/real.png", "inside"));
        QVERIFY(QFile::link(linkTarget, root + "/Skin/out.png"));
    }
    QVERIFY(QFileInfo(root + "/Skin/out.png").isFile());
    QVERIFY(QFileInfo(root + "/../outside.png").isFile());

    const Run run = hostInC({ "--json", "--skin-root", root, distinctPlugin }).run();
    QCOMPARE(run.exitCode, 0);
    const QJsonObject entry = onlyPlugin(run).value("entry").toObject();
    QCOMPARE(entry.value("imagePath1").toString(), QString("../outside.png"));
    QVERIFY(entry.value("resolvedImage1").isNull());
    QCOMPARE(entry.value("resolvedImage2"), resolved ? QJsonValue(root + "/Skin/out.png") : QJsonValue());
}

void TestLumoHostReports::descriptionDrawn()
{
    const QString png = m_scratch.filePath("home.png");
    QCOMPARE(hostInC({ "--screenshot", png, modulePath }).run().exitCode, 0);
    const QImage page = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(page.size(), HomePageRenderer::pageSize(1));
    const QRect title = HomePageRenderer::titleRect(0);
    const QRect description = HomePageRenderer::descriptionRect(0);
    QVERIFY(description.top() > title.bottom() && HomePageRenderer::tileRect(0).contains(description));

    // Grey text under the title's dark text: drawn in its own place, not the title's spill.
    QVERIFY2(pixelsDarkerThan(page, description, 180) > 40,
             qPrintable(QString::number(pixelsDarkerThan(page, description, 180))));
    const int darkestTitle = darkest(page, title);
    const int darkestDescription = darkest(page, description);
    QVERIFY2(darkestDescription > darkestTitle + 30,
             qPrintable(QStringLiteral("%1, %2").arg(darkestDescription).arg(darkestTitle)));
}

// What a user meets on the command line: the platform a run without a window falls back
// to, the host's texts in German, several skin roots, the hint for a missing GUI library,
// and usage errors found before any plug-in runs. In the arguments, @skin stands for a
// skin root of the test's, @unlinked for a plug-in that cannot find the GUI library and
// @scratch for the test's folder; "@nobody" in the environment runs the host as nobody.
void TestLumoHostReports::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // what standard output holds
    QTest::addColumn<QString>("err"); // what standard error starts with

    const QString qtVersion = QStringLiteral("%1.%2 (release)").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR);
    const QString guiFolder = QFileInfo(QStringLiteral(GUI_LIBRARY)).absolutePath();
    QTest::newRow("xcb without a display, no window wanted")
        << QStringList{modulePath} << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="} << 0
        << "\n  Qt version:      " + qtVersion + "\n" << "";
    QTest::newRow("the host's texts in German")
        << QStringList{"--lang", "de", modulePath} << QStringList() << 0
        << "\n  Qt-Version:      " + qtVersion + "\n" << "";
    QTest::newRow("a skin root of one's own, searched first")
        << QStringList{"--json", "--skin-root", "@skin", modulePath} << QStringList() << 0
        << "\"resolvedImage1\": \"@skin/Skin/theme1/homepage/alarmcfg.png\"" << "";
    QTest::newRow("the GUI library missing")
        << QStringList{"@unlinked"} << QStringList() << 1 << "start the host with LD_LIBRARY_PATH=" + guiFolder + " (cannot-load)\n"
        << QStringLiteral(LUMO_HOST_NAME ": @unlinked: cannot load: ");
    QTest::newRow("notifications in the text report")
        << QStringList{fixture("libnotifying_widget_plugin.so")} << QStringList() << 0
        << "\n  Notification:    picture \"camera 2\": \"snapshot taken\"\n  Notification:    text \"title read\"\n" << "";
    QTest::newRow("notifications in the JSON report")
        << QStringList{"--json", fixture("libnotifying_widget_plugin.so")} << QStringList() << 0
        << "\"notifications\": [\n                {\n                    \"kind\": \"picture\",\n"
               "                    \"lead\": \"camera 2\",\n                    \"message\": \"snapshot taken\"\n"
        << "";
    QTest::newRow("a notification without a lead in the JSON report")
        << QStringList{"--json", fixture("libnotifying_widget_plugin.so")} << QStringList() << 0
        << "                    \"kind\": \"text\",\n                    \"lead\": null,\n"
               "                    \"message\": \"title read\"\n"
        << "";
    QTest::newRow("a skin root that is not there")
        << QStringList{"--skin-root", "@skin/none", modulePath} << QStringList() << 2 << ""
        << QStringLiteral(LUMO_HOST_NAME ": --skin-root @skin/none is no folder\n");
    QTest::newRow("a screenshot in no folder")
        << QStringList{"--screenshot", "@skin/none/home.png", modulePath} << QStringList() << 2 << ""
        << QStringLiteral(LUMO_HOST_NAME ": cannot write @skin/none/home.png: no folder @skin/none\n");
    // Run as nobody, who may enter the test's folder but not write in it.
    if (getuid() == 0)
        QTest::newRow("a screenshot in a folder that cannot be written")
            << QStringList{"--screenshot", "@scratch/home.png", modulePath} << QStringList{"@nobody"} << 2 << ""
            << QStringLiteral(LUMO_HOST_NAME ": cannot write @scratch/home.png: the folder @scratch is not writable\n");
}

void TestLumoHostReports::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const QString skin = m_scratch.filePath("skin");
    QVERIFY(QDir().mkpath(skin + "/Skin/theme1/homepage"));
    QVERIFY(writeFile(skin + "/Skin/theme1/homepage/alarmcfg.png", contents(QStringLiteral(SKIN_IMAGE))));
    // The notifying fixture, its search path for the GUI library led astray.
    const QString unlinked = m_scratch.filePath("libunlinked_plugin.so");
    QByteArray image = contents(fixture("libnotifying_plugin.so"));
    const QByteArray guiFolder = QFileInfo(QStringLiteral(GUI_LIBRARY)).absolutePath().toUtf8() + '\0';
    const int at = image.indexOf(guiFolder);
    QVERIFY(at >= 0);
    image[at + guiFolder.size() - 2] = 'X';
    QVERIFY(writeFile(unlinked, image));
    auto expand = [&](QString text) {
        return text.replace("@skin", skin).replace("@unlinked", unlinked).replace("@scratch", m_scratch.path());
    };
    for (QString &argument : arguments)
        argument = expand(argument);

    const bool asNobody = environment.removeAll("@nobody") > 0;
    const Run run = hostInC(arguments).asNobody(asNobody).variables(environment).run();
    QVERIFY2(run.out.contains(expand(out).toUtf8()), run.out.constData());
    QVERIFY2(run.err.startsWith(expand(err).toUtf8()), run.err.constData());
    QCOMPARE(run.exitCode, exitCode);
}

// The page counts a tile's notifications in a badge; a tile without any has none.
void TestLumoHostReports::notificationBadgeDrawn()
{
    const QString png = m_scratch.filePath("notified.png");
    QCOMPARE(hostInC({"--screenshot", png, fixture("libnotifying_widget_plugin.so"), modulePath}).run().exitCode, 0);
    const QImage page = QImage(png).convertToFormat(QImage::Format_RGB32);
    const QRect badge = HomePageRenderer::badgeRect(0);
    const QRgb centre = page.pixel(badge.left() + 3, badge.center().y());
    QVERIFY2(qRed(centre) > 150 && qGreen(centre) < 80, qPrintable(QString::number(centre, 16)));
    QVERIFY(pixelsDarkerThan(page, badge.adjusted(7, 7, -7, -7), 250) < badge.width() * badge.height() / 2);
    QCOMPARE(darkest(page, HomePageRenderer::badgeRect(1)), 255);
}

// A file that failed has a tile too, from a row of its own after the entries: grey, with a
// grey mark and texts lighter than an entry's; the text report ends with the count of
// plug-ins, the fine ones and the failed ones by reason.
void TestLumoHostReports::failedFilesDrawnApart()
{
    const QString png = m_scratch.filePath("failed.png");
    const QStringList files{fixture("libabort_in_create_ui_plugin.so"), modulePath, fixture("libno_ui_plugin.so"),
                            m_scratch.filePath("no-such-plugin.so")};
    const Run run = hostInC(QStringList{"--screenshot", png} + files).run();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.endsWith("\n\nPlug-ins: 4, fine: 1, failed: 3 (crashed: 1, missing: 1, no-ui: 1)\n"),
             run.out.right(200).constData());

    const QImage page = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(page.size(), HomePageRenderer::pageSize(2 * HomePageRenderer::Columns));
    auto inside = [](int place) {
        const QRect tile = HomePageRenderer::tileRect(place);
        return QPoint(tile.left() + 6, tile.center().y());
    };
    QCOMPARE(page.pixel(inside(0)), qRgb(255, 255, 255));
    // The rest of the entries' row stays empty.
    for (int place = 1; place < HomePageRenderer::Columns; ++place)
        QCOMPARE(page.pixel(inside(place)), page.pixel(2, page.height() - 2));
    const int entryTitle = darkest(page, HomePageRenderer::titleRect(0));
    for (int place = HomePageRenderer::Columns; place < 2 * HomePageRenderer::Columns; ++place) {
        const QRgb tile = page.pixel(inside(place));
        QVERIFY2(qGray(tile) > 200 && qGray(tile) < 245 && qAbs(qRed(tile) - qBlue(tile)) < 16,
                 qPrintable(QString::number(tile, 16)));
        const QRect image = HomePageRenderer::imageRect(place);
        QVERIFY(pixelsDarkerThan(page, image, 200) > 200);
        QVERIFY(darkest(page, image) > 100);
        const QRect title = HomePageRenderer::titleRect(place);
        QVERIFY(pixelsDarkerThan(page, title, 180) > 20);
        QVERIFY2(darkest(page, title) > entryTitle + 30,
                 qPrintable(QStringLiteral("%1, %2").arg(darkest(page, title)).arg(entryTitle)));
        QVERIFY(pixelsDarkerThan(page, HomePageRenderer::descriptionRect(place), 180) > 10);
    }
    // The failed tiles say the step beside the reason ("no-ui in GetUI"), as the report does;
    // the missing file, which no code of it ran, has none and the shortest line.
    const int columns = HomePageRenderer::Columns;
    const auto described = [&](int place) { return inkWidth(page, HomePageRenderer::descriptionRect(place), 180); };
    QVERIFY2(2 * described(columns) > 3 * described(columns + 2)
                 && 2 * described(columns + 1) > 3 * described(columns + 2),
             qPrintable(QStringLiteral("%1 %2 %3").arg(described(columns)).arg(described(columns + 1))
                            .arg(described(columns + 2))));
    QVERIFY2(run.out.contains("the plug-in built no UI object, in GetUI (no-ui)\n"), run.out.constData());
}

void TestLumoHostReports::jsonAsQtWritesIt()
{
    // The host writes the plug-ins' reports itself, for speed: byte for byte what Qt's
    // writer gives for the same document, on texts that need escaping, notifications, a
    // file that fails before loading and one with no entry.
    const Run run = hostInC({ "--json", distinctPlugin, fixture("libforging_texts_plugin.so"),
                              fixture("libnotifying_widget_plugin.so"), m_scratch.filePath("no-such-plugin.so"),
                              fixture("libno_widget_plugin.so") }).run();
    QCOMPARE(run.exitCode, 1);
    const QJsonDocument document = QJsonDocument::fromJson(run.out);
    QCOMPARE(document.object().value("plugins").toArray().size(), 5);
    QCOMPARE(document.toJson(QJsonDocument::Indented), run.out);
}

void TestLumoHostReports::notificationsFromThreads_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("in a child") << QStringList();
    QTest::newRow("in process") << QStringList{"--in-process"};
}

// The fixture notifies from four threads at once, a thousand times each: every notification
// is in the report once, in the order its thread raised them. Run again and again, as the
// threads interleave differently each time (the sanitizer build sees each run's races).
void TestLumoHostReports::notificationsFromThreads()
{
    QFETCH(QStringList, arguments);
    const int threads = 4;
    const int perThread = 1000;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const Run run
            = hostInC(QStringList{"--json"} + arguments + QStringList{fixture("libthreads_notifying_plugin.so")}).run();
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QJsonArray notifications = onlyPlugin(run).value("notifications").toArray();
        QCOMPARE(notifications.size(), threads * perThread);
        QVector<int> next(threads, 0);
        for (const QJsonValue &value : notifications) {
            const QJsonObject notification = value.toObject();
            QCOMPARE(notification.value("kind").toString(), QStringLiteral("record"));
            bool known = false;
            const int thread = notification.value("lead").toString().section(' ', 1).toInt(&known);
            QVERIFY2(known && thread >= 0 && thread < threads, qPrintable(notification.value("lead").toString()));
            QCOMPARE(notification.value("message").toString(), QString::number(next[thread]));
            ++next[thread];
        }
    }
}

void TestLumoHostReports::sandboxInReports_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("needsAbi");  // the kernel's Landlock ABI that the row needs
    QTest::addColumn<QString>("inForce"); // the start of the report's Sandbox line
    QTest::addColumn<int>("landlockAbi"); // as the JSON report says it; -1: "sandbox" is null

    const QString confined = QStringLiteral("; no new privileges; no capabilities; limits: ");
    QTest::newRow("sandbox on") << QStringList() << QStringList() << 9
                                << "Landlock ABI 9: files, socket files, TCP, signals and abstract sockets; seccomp" + confined
                                << 9;
    QTest::newRow("Landlock ABI 2, as on Debian 12's kernel")
        << QStringList() << QStringList{"LUMO_SANDBOX_LANDLOCK_ABI=2"} << 2
        << "Landlock ABI 2: files; seccomp (signals too)" + confined << 2;
    QTest::newRow("no Landlock") << QStringList() << QStringList{"LUMO_SANDBOX_LANDLOCK_ABI=0"} << 0
                                 << "no Landlock; seccomp (signals too)" + confined << 0;
    QTest::newRow("--no-sandbox") << QStringList{"--no-sandbox"} << QStringList() << 0
                                  << QStringLiteral("off (--no-sandbox): limits only: ") << 0;
#ifndef __SANITIZE_ADDRESS__
    QTest::newRow("--memory-limit 512") << QStringList{"--memory-limit", "512"} << QStringList() << 9
                                        << QStringLiteral("limits: 512 MB address space, ") << 9;
#endif
    QTest::newRow("--in-process") << QStringList{"--in-process"} << QStringList() << 0
                                  << QStringLiteral("none (--in-process)") << -1;
}

// Each report says what was in force around the plug-in's code: the text and JSON forms
// of the inspection and of the validation, and the JUnit report.
void TestLumoHostReports::sandboxInReports()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, needsAbi);
    QFETCH(QString, inForce);
    QFETCH(int, landlockAbi);

    const LumoPluginHost::Sandbox::Support support = LumoPluginHost::Sandbox::probe();
    if (support.landlockAbi < needsAbi)
        QSKIP(qPrintable(QStringLiteral("the kernel's Landlock ABI is %1, this row needs %2")
                             .arg(support.landlockAbi).arg(needsAbi)));
    if (!support.seccomp)
        QSKIP("the kernel filters no system calls");
    const bool inProcess = landlockAbi < 0;
    const bool enabled = !arguments.contains("--no-sandbox");

    const Run text = hostInC(arguments + QStringList{modulePath}).variables(environment).run();
    QVERIFY2(text.exitCode == 0, text.err.constData());
    static const QRegularExpression line(QStringLiteral("\n  Sandbox:         ([^\n]*)\n"));
    const QString described = line.match(QString::fromUtf8(text.out)).captured(1);
    QVERIFY2(described.startsWith(inForce) || (inForce.startsWith("limits") && described.contains(inForce)),
             text.out.constData());

    const Run json = hostInC(QStringList{"--json"} + arguments + QStringList{modulePath}).variables(environment).run();
    QVERIFY2(json.exitCode == 0, json.err.constData());
    const QJsonValue sandbox = QJsonDocument::fromJson(json.out).object().value("host").toObject().value("sandbox");
    if (inProcess) {
        QVERIFY2(sandbox.isNull(), json.out.constData());
        return;
    }
    QCOMPARE(sandbox.toObject().value("enabled"), QJsonValue(enabled));
    QCOMPARE(sandbox.toObject().value("landlockAbi").toInt(), landlockAbi);
    QCOMPARE(sandbox.toObject().value("seccompSignals").toBool(), enabled && landlockAbi < 6);
    QCOMPARE(sandbox.toObject().value("landlockFiles").toBool(), landlockAbi > 0);
    if (arguments.contains("--memory-limit"))
        QCOMPARE(sandbox.toObject().value("memoryBytes").toDouble(), 512.0 * 1024 * 1024);

    // The validator's checks run under the same protections, and its reports say so alike.
    const QString junit = m_scratch.filePath("sandbox.xml");
    const Run validation
        = hostInC(QStringList{"--validate", "--json", "--junit", junit} + arguments + QStringList{modulePath})
              .variables(environment)
              .run();
    QVERIFY2(validation.exitCode == 0, validation.err.constData());
    const QJsonObject validator = QJsonDocument::fromJson(validation.out).object().value("validator").toObject();
    QCOMPARE(validator.value("sandbox"), sandbox);
    const Run validationText
        = hostInC(QStringList{"--validate"} + arguments + QStringList{modulePath}).variables(environment).run();
    QVERIFY2(validationText.out.contains("\n  Sandbox: " + described.toUtf8() + "\n  PASS  "), validationText.out.constData());
    QXmlStreamReader xml(contents(junit));
    QString property;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("property")
            && xml.attributes().value("name") == QLatin1String("sandbox"))
            property = xml.attributes().value("value").toString();
    }
    QCOMPARE(property, described);
}

// A cached report says what was in force when it was made: with other protections the
// file is inspected anew.
void TestLumoHostReports::cacheKeysOnTheSandbox()
{
    if (LumoPluginHost::Sandbox::probe().landlockAbi < 3)
        QSKIP("the kernel's Landlock ABI is below 3");
    const QString cache = m_scratch.filePath("sandbox.cache");
    const QStringList arguments{"--verbose", "--cache", cache, modulePath};
    const QByteArray cached = "reported from the cache";
    const QStringList atTwo{"LUMO_SANDBOX_LANDLOCK_ABI=2"};
    const Run first = hostInC(arguments).variables(atTwo).run();
    QVERIFY2(first.exitCode == 0 && !first.err.contains(cached), first.err.constData());
    const Run again = hostInC(arguments).variables(atTwo).run();
    QVERIFY2(again.exitCode == 0 && again.err.contains(cached), again.err.constData());
    QVERIFY(again.out.contains("  Sandbox:         Landlock ABI 2: "));
    const Run other = hostInC(arguments).variables({"LUMO_SANDBOX_LANDLOCK_ABI=3"}).run();
    QVERIFY2(other.exitCode == 0 && !other.err.contains(cached), other.err.constData());
    QVERIFY(other.out.contains("  Sandbox:         Landlock ABI 3: "));
}

// Each child's HOME, TMPDIR and XDG folders are in a scratch folder of its own under the
// host's TMPDIR, where Qt and the plug-in write (a font cache, settings): none is left.
void TestLumoHostReports::scratchFoldersRemoved()
{
    const QString temporary = m_scratch.filePath("tmp");
    const QString runtime = m_scratch.filePath("runtime");
    QVERIFY(QDir().mkpath(temporary) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The host's own runtime folder, which Qt would make under TMPDIR without one.
    const QStringList environment{"TMPDIR=" + temporary, "XDG_RUNTIME_DIR=" + runtime};
    const QStringList files{modulePath, fixture("libnotifying_widget_plugin.so"), distinctPlugin};
    QCOMPARE(hostInC(QStringList{"--jobs", "2"} + files).variables(environment).run().exitCode, 0);
    QCOMPARE(hostInC(QStringList{"--validate"} + files.mid(0, 1)).variables(environment).run().exitCode, 0);
    QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
}

// A compact notification of the fixture's, in the child's report, takes about this many
// bytes besides its message.
constexpr int notificationBytes = 45;

void TestLumoHostReports::bigReports_data()
{
    QTest::addColumn<int>("notifications");
    QTest::addColumn<int>("messageBytes");
    QTest::addColumn<QString>("reason"); // empty: fine
    const int bound = LumoPluginHost::ChildProtocol::MaxReportBytes;
    QTest::newRow("16,000 notifications") << 16000 << 0 << "";
    QTest::newRow("a report of nearly 4 MB") << bound / (notificationBytes + 200) * 9 / 10 << 200 << "";
    QTest::newRow("a report over 4 MB") << bound / (notificationBytes + 200) * 12 / 10 << 200 << "bad-report";
}

// The child's report is read up to the bound the manual promises, whole.
void TestLumoHostReports::bigReports()
{
    QFETCH(int, notifications);
    QFETCH(int, messageBytes);
    QFETCH(QString, reason);
    const Run run = hostInC({"--json", fixture("libmany_notifications_plugin.so")})
                        .variables({QStringLiteral("LUMO_FIXTURE_NOTIFICATIONS=%1").arg(notifications),
                                    QStringLiteral("LUMO_FIXTURE_MESSAGE_BYTES=%1").arg(messageBytes)})
                        .run();
    const QJsonObject report = onlyPlugin(run);
    QCOMPARE(report.value("reason").toString(), reason);
    if (!reason.isEmpty()) {
        const QString error = report.value("error").toString();
        QVERIFY2(error.contains("a report larger than 4 MB"), qPrintable(error));
        return;
    }
    QCOMPARE(run.exitCode, 0);
    const QJsonArray shown = report.value("notifications").toArray();
    QCOMPARE(shown.size(), notifications);
    QCOMPARE(shown.last().toObject().value("message").toString(),
             QString::number(notifications - 1).leftJustified(messageBytes, '.'));
}

// Each report is written out once every earlier one is, not kept to the end: the host's
// memory stays that of a few reports however many plug-ins report megabytes each.
void TestLumoHostReports::reportsWrittenAsTheyCome()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine");
#endif
    const QStringList variables{"LUMO_FIXTURE_NOTIFICATIONS=14000", "LUMO_FIXTURE_MESSAGE_BYTES=200"};
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int files = 30;
    for (int index = 0; index < files; ++index)
        QVERIFY(QFile::copy(fixture("libmany_notifications_plugin.so"),
                            folder.filePath(QStringLiteral("lib%1.so").arg(index))));
    for (const QString &format : {QStringLiteral("--json"), QStringLiteral("--lang=C")}) {
        const long one
            = peakMemory(ProgramRun::hostProgram(), {format, "--jobs", "2", folder.filePath("lib0.so")}, variables);
        const long all = peakMemory(ProgramRun::hostProgram(), {format, "--jobs", "2", folder.path()}, variables);
        QVERIFY(one > 0 && all > 0);
        // Kept to the end, 29 more reports of 3.4 MB (and more as the host holds them) would add over 100 MB.
        QVERIFY2(all - one < 30 * 1024, qPrintable(QStringLiteral("%1: %2 kB for one file, %3 kB for %4")
                                                       .arg(format)
                                                       .arg(one)
                                                       .arg(all)
                                                       .arg(files)));
    }
}

// Starts only a QCoreApplication, so the test needs no display; reading a screenshot through
// QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestLumoHostReports)
#include "tst_lumo_host_reports.moc"

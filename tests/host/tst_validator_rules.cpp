// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Every check of the validator, proven by a fixture plug-in that breaks its rule and no
// rule checked before it; the test kit's file functions on what is no file; the test
// kit's check of a host's declarations.

#include <LumoPluginContract/host_interfaces.h>
#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginTestKit/host_declaration_check.h>
#include <LumoPluginTestKit/plugin_file_checks.h>

#include "program_run.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char fixtureDir[] = FIXTURE_DIR;

// A fixture that breaks the rule of check, and what the check's reason then says.
struct RuleRow
{
    const char *fixture; // under the fixtures' folder
    const char *check;
    const char *reason;
};

// In the validator's order; the stays-mapped fixture is run from a copy whose path has a
// line break, as /proc/self/maps escapes it.
const RuleRow ruleRows[] = {
    {"libforeign_qt_plugin.so", "file.metadata", "built for Qt"},
    {"libdebug_metadata_plugin.so", "file.release", "debug build"},
    {"libno_key_plugin.so", "file.iid-and-key", "\"Keys\" is not a list"},
    {"libextra_exports_plugin.so", "file.exports", "not just Qt's two entry points"},
    {"liblazy_binding_plugin.so", "file.hardening", "no BIND_NOW"},
    {"libmissing_function_plugin.so", "file.symbols", "undefined symbol"},
    {"libnot_converting_plugin.so", "object.converts", "does not convert"},
    {"libnew_instance_plugin.so", "object.instance", "another object on its second call"},
    {"libkeeps_managers_plugin.so", "object.instance", "still held the old one's managers"},
    {"libunstable_answers_plugin.so", "object.stable-answers", "changed from one call to the next"},
    {"libno_ui_plugin.so", "lifecycle.sequence", "no UI object after CreateUI"},
    {"libonce_a_process_plugin.so", "lifecycle.twice", "no UI object after CreateUI"},
    {"libprefix_names_plugin.so", "lifecycle.find-widget-names", "FindWidget(\"Fixture \") found a widget"},
    {"libswallows_host_errors_plugin.so", "hostile.throwing-managers", "did not reach the host"},
    {"libleaks_on_host_errors_plugin.so", "hostile.throwing-managers", "a round of managers that throw"},
    {"libtakes_repeats_plugin.so", "hostile.odd-managers", "the same manager twice"},
    {"libasks_after_release_plugin.so", "hostile.callbacks", "after Release"},
    {"libleaks_a_load_plugin.so", "resources.reload", "bytes a reload cycle"},
    {"libstays_mapped_plugin.so", "resources.reload", "still mapped after unload"},
    {"libgrowing_cache_plugin.so", "resources.sequence-heap", "sequences (allowed: 512)"},
    {"untranslated/libuntranslated_plugin.so", "translations.shipped", "changes neither"},
    {"half_translated/libhalf_translated_plugin.so", "translations.shipped", "Fixture_fr.qm changes neither"},
};

QJsonArray validatedChecks(const QString &file)
{
    const ProgramRun::Result run
        = ProgramRun::host({"--validate", "--json", "--level", "3", "--timeout", "5", file}).run();
    if (!run.finished)
        return QJsonArray();
    const QJsonArray plugins = QJsonDocument::fromJson(run.out).object().value("plugins").toArray();
    return plugins.size() == 1 ? plugins.first().toObject().value("checks").toArray() : QJsonArray();
}

// Host declarations of the host-side interfaces as hosts get them wrong, each beside the
// contract's own.
namespace HostForms {

// A virtual destructor takes two vtable slots under the C++ ABI that GCC and Clang use on Linux.
// Declared first, it fills slots 0 and 1 and pushes GetName to slot 2, which is the text the test
// looks for.
class DestructorFirst
{
public:
    virtual ~DestructorFirst() {}
    virtual std::string GetName() = 0;
};

class WithData
{
public:
    virtual std::string GetName() = 0;
    virtual ~WithData() {}
    int m_kept = 0;
};

class NoDestructor
{
public:
    virtual void *Operation0() = 0;
    virtual void *Operation1() = 0;
};

// The contract's class name, in the host's own namespace.
class ITarnManager
{
public:
    // The destructor is virtual, so the name with its namespace is what the check has left to
    // object to. The class takes the place of the main manager in one row and of the device
    // manager in another.
    virtual ~ITarnManager() {}
};

} // namespace HostForms

} // namespace

class TestValidatorRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void everyCheckHasARow();
    void fileFunctionsOnFifo();
    void hostDeclarations_data();
    void hostDeclarations();
    void junitReport_data();
    void junitReport();
    void exportsNamedAFew();
    void failuresNameTheStep_data();
    void failuresNameTheStep();
    void listIsWhatRuns();

private:
    QTemporaryDir m_dir;
    QString m_linebreakCopy;
};

void TestValidatorRules::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath("line\nbreak");
    QVERIFY(QDir().mkpath(folder));
    m_linebreakCopy = folder + "/libstays_mapped_plugin.so";
    QVERIFY(QFile::copy(QString::fromUtf8(fixtureDir) + "/libstays_mapped_plugin.so", m_linebreakCopy));
}

void TestValidatorRules::rules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("reason");
    for (const RuleRow &row : ruleRows) {
        const QString file = QLatin1String(row.fixture) == QLatin1String("libstays_mapped_plugin.so")
                                 ? m_linebreakCopy
                                 : QString::fromUtf8(fixtureDir) + '/' + QLatin1String(row.fixture);
        // The row name carries the fixture as well as the check, since hostile.throwing-managers
        // and resources.reload have two rows each.
        QTest::addRow("%s by %s", row.check, row.fixture) << file << row.check << row.reason;
    }
}

// Walks the report in order: each check before the row's own must have passed, the row's own must
// have failed with the expected reason, and the walk ends there. For libno_key_plugin.so,
// file.metadata and file.release must pass before file.iid-and-key is found failed; what the
// checks after it say does not matter.
void TestValidatorRules::rules()
{
    QFETCH(QString, file);
    QFETCH(QString, check);
    QFETCH(QString, reason);
    const QJsonArray checks = validatedChecks(file);
    QVERIFY2(!checks.isEmpty(), "no report");
    for (const QJsonValue &value : checks) {
        const QJsonObject result = value.toObject();
        const QString name = result.value("name").toString();
        const QString said = result.value("reason").toString();
        if (name == check) {
            QVERIFY2(!result.value("passed").toBool(), qPrintable("passed: " + said));
            QVERIFY2(said.contains(reason), qPrintable(said));
            return;
        }
        // Holds a fixture to breaking its own rule first: if it also tripped an earlier check, the
        // row would no longer prove the check it names.
        QVERIFY2(result.value("passed").toBool(), qPrintable("an earlier check failed: " + name + ": " + said));
    }
    QFAIL(qPrintable("no check " + check));
}

// Takes the names from a real report rather than from a list kept here, so a check that the report
// names and ruleRows lacks fails the test. Two rows for one check fold into one entry of the set.
// Whether the checks passed is not looked at.
void TestValidatorRules::everyCheckHasARow()
{
    QSet<QString> covered;
    for (const RuleRow &row : ruleRows)
        covered << QLatin1String(row.check);
    const QJsonArray checks = validatedChecks(QString::fromUtf8(fixtureDir) + "/libno_ui_plugin.so");
    QVERIFY(!checks.isEmpty());
    for (const QJsonValue &value : checks)
        QVERIFY2(covered.contains(value.toObject().value("name").toString()),
                 qPrintable("no fixture breaks " + value.toObject().value("name").toString()));
}

void TestValidatorRules::fileFunctionsOnFifo()
{
    // Opened for reading, a FIFO blocks until someone writes: the kit's forwarders must
    // refuse it as their PluginFile does. The watchdog's writer frees a reader that blocked.
    const QByteArray fifo = QFile::encodeName(m_dir.filePath("fifo.so"));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    std::packaged_task<int()> read([&] {
        return LumoPluginTestKit::MetaDataQtVersion(QString::fromUtf8(fifo))
               + LumoPluginTestKit::LinkedQtMajor(QString::fromUtf8(fifo));
    });
    QT_WARNING_POP
    std::future<int> answer = read.get_future();
    // The future is taken before the task is moved into the thread, as the moved-from task has no
    // shared state left to give one.
    std::thread reader(std::move(read));
    const bool returned = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned)
        ::close(::open(fifo.constData(), O_WRONLY));
    // The join comes before any QVERIFY2, which returns from the function on failure: destroying a
    // thread that is still joinable calls std::terminate and would end the whole test program.
    reader.join();
    QVERIFY2(returned, "the kit's file functions blocked on a FIFO");
    QCOMPARE(answer.get(), 0);
}

// The check runs while the table is built, and each row carries its finished answer as a string.
// The first row wants no problem; each later row swaps in one wrong type, so the text found can be
// put down to that type.
void TestValidatorRules::hostDeclarations_data()
{
    using LumoPluginAPI::IAbstractResourceManager;
    using LumoPluginAPI::ITarnManager;
    using DeviceFuncLogical::IDeviceFunctionManager;
    using LumoPluginTestKit::HostDeclarationProblem;
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("expected"); // a part of it, or empty for none

    QTest::newRow("the contract's own") << QString::fromStdString(
        HostDeclarationProblem<IAbstractResourceManager, ITarnManager, IDeviceFunctionManager>()) << "";
    QTest::newRow("destructor before GetName") << QString::fromStdString(
        HostDeclarationProblem<HostForms::DestructorFirst, ITarnManager, IDeviceFunctionManager>()) << "slot 2";
    QTest::newRow("data in the resource manager") << QString::fromStdString(
        HostDeclarationProblem<HostForms::WithData, ITarnManager, IDeviceFunctionManager>()) << "holds data";
    QTest::newRow("main manager without a destructor") << QString::fromStdString(
        HostDeclarationProblem<IAbstractResourceManager, HostForms::NoDestructor, IDeviceFunctionManager>())
                                                        << "no virtual destructor";
    QTest::newRow("main manager in another namespace") << QString::fromStdString(
        HostDeclarationProblem<IAbstractResourceManager, HostForms::ITarnManager, IDeviceFunctionManager>())
                                                        << "not named LumoPluginAPI::ITarnManager";
    QTest::newRow("device manager by another name") << QString::fromStdString(
        HostDeclarationProblem<IAbstractResourceManager, ITarnManager, HostForms::ITarnManager>())
                                                     << "not named DeviceFuncLogical::IDeviceFunctionManager";
}

void TestValidatorRules::hostDeclarations()
{
    QFETCH(QString, problem);
    QFETCH(QString, expected);
    // An empty expectation needs its own branch, since contains is true of the empty string for
    // every text and would let any problem pass.
    if (expected.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.contains(expected), qPrintable(problem));
}

void TestValidatorRules::junitReport_data()
{
    QTest::addColumn<QString>("plugin"); // under the fixtures' folder; @ for the test's folder
    QTest::addColumn<QString>("file");   // where the JUnit report goes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");

    QTest::newRow("to a file") << "libextra_exports_plugin.so" << "@/validation.xml" << 1 << "";
    QTest::newRow("to a full disk") << "libextra_exports_plugin.so" << "/dev/full" << 1
                                    << QStringLiteral(LUMO_HOST_NAME ": cannot write the JUnit report /dev/full: ");
    // The loader's message names the file, escape character and all.
    QTest::newRow("a reason with a control character") << "@/lib\x1bmissing_function_plugin.so"
                                                       << "@/control.xml" << 1 << "";
    QTest::newRow("a file that cannot be checked") << "@/no-such-plugin.so" << "@/missing.xml" << 1 << "";
    QTest::newRow("checks that crash") << "libabort_in_create_ui_plugin.so" << "@/crashed.xml" << 1 << "";
}

namespace {

// A failed check's reason key, as its reason starts: the keys of a check that did not run
// and of a check's process that a signal ended; any other failure is the check's own verdict.
QString reasonKeyOf(const QString &reason)
{
    if (reason.startsWith(QLatin1String("not run")))
        return QStringLiteral("not-run");
    if (reason.startsWith(QLatin1String("crashed with ")))
        return QStringLiteral("crashed");
    return QStringLiteral("failed");
}

// Only the escape character occurs in the JUnit rows' texts.
QString escaped(QString text)
{
    return text.replace(QChar(0x1b), QStringLiteral("\\u001b"));
}

// A case the JUnit report must hold: name, and the failure's type and message (null for a pass).
struct JUnitCase
{
    QString name;
    QString type;
    QString message;
};

// The cases of validation, a plug-in of the JSON report, in its order.
QVector<JUnitCase> junitCases(const QJsonObject &validation)
{
    QVector<JUnitCase> expected;
    for (const QJsonValue &value : validation.value("checks").toArray()) {
        const QJsonObject check = value.toObject();
        const bool passed = check.value("passed").toBool();
        const QString reason = check.value("reason").toString();
        expected.append({check.value("name").toString(), passed ? QString() : reasonKeyOf(reason),
                         passed ? QString() : escaped(reason)});
    }
    if (expected.isEmpty())
        expected.append({"load", validation.value("reason").toString(), escaped(validation.value("error").toString())});
    return expected;
}

} // namespace

// The JUnit report of a plug-in that fails: one test case a check, in the JSON report's
// order, each classed by the file's path and timed (the suite's time their sum), each
// failure with its reason key as its type and its reason as its message, or one "load"
// case for a file that cannot be checked, its failure typed by the reason; texts escaped as
// the text report escapes them. A report that cannot be written fails the run.
void TestValidatorRules::junitReport()
{
    QFETCH(QString, plugin);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    if (plugin.startsWith(QLatin1Char('@'))) {
        plugin.replace(0, 1, m_dir.path());
        if (QFileInfo(plugin).fileName().contains(QChar(0x1b)))
            QVERIFY(QFile::copy(QString::fromUtf8(fixtureDir) + "/libmissing_function_plugin.so", plugin));
    } else {
        plugin = QString::fromUtf8(fixtureDir) + '/' + plugin;
    }
    file.replace(QLatin1Char('@'), m_dir.path());

    const ProgramRun::Result run = ProgramRun::host({"--validate", "--json", "--junit", file, plugin}).run();
    QVERIFY(!run.cutShort);
    QCOMPARE(run.exitCode, exitCode);
    const QByteArray errors = run.err;
    QVERIFY2(errors.contains(err.toUtf8()), errors.constData());
    if (!file.startsWith(m_dir.path()))
        return;
    const QJsonObject validation = QJsonDocument::fromJson(run.out)
                                       .object().value("plugins").toArray().first().toObject();
    const QVector<JUnitCase> expected = junitCases(validation);
    int expectedFailures = 0;
    for (const JUnitCase &expectedCase : expected)
        expectedFailures += expectedCase.type.isEmpty() ? 0 : 1;
    QVERIFY(expectedFailures > 0);

    QFile report(file);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&report);
    QStringList path; // the elements open at each point
    int cases = 0;
    int failures = 0;
    int failed = 0; // failures that the cases so far hold
    double suiteTime = -1;
    double caseTimes = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::EndElement) {
            path.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        path << xml.name().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString at = path.join('/');
        bool timed = false;
        const double time = attributes.value("time").toDouble(&timed);
        if (at == "testsuites" || at == "testsuites/testsuite") {
            QCOMPARE(attributes.value("tests").toInt(), expected.size());
            failures = attributes.value("failures").toInt();
            QVERIFY2(timed && time >= 0, qPrintable(at));
            suiteTime = time;
        } else if (at == "testsuites/testsuite/testcase") {
            QVERIFY(cases < expected.size());
            QCOMPARE(attributes.value("name").toString(), expected[cases].name);
            QCOMPARE(attributes.value("classname").toString(), escaped(QFileInfo(plugin).absoluteFilePath()));
            QVERIFY2(timed && time >= 0, qPrintable(expected[cases].name));
            caseTimes += time;
            ++cases;
        } else if (at == "testsuites/testsuite/testcase/failure") {
            const JUnitCase &failedCase = expected[cases - 1];
            QVERIFY2(!failedCase.type.isEmpty(), qPrintable(failedCase.name));
            QCOMPARE(attributes.value("type").toString(), failedCase.type);
            QCOMPARE(attributes.value("message").toString(), failedCase.message);
            ++failed;
        } else {
            QVERIFY2(at == "testsuites/testsuite/properties" || at == "testsuites/testsuite/properties/property"
                         || at == "testsuites/testsuite/testcase/system-out",
                     qPrintable(at));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases, expected.size());
    // Each case's time is rounded to the millisecond.
    QVERIFY2(qAbs(suiteTime - caseTimes) <= 0.001 * cases, qPrintable(QStringLiteral("%1, %2").arg(suiteTime).arg(caseTimes)));
    // Every failure expected is there, and the suite counts them.
    QCOMPARE(failed, expectedFailures);
    QCOMPARE(failures, expectedFailures);
}

// A plug-in that leaks many exports is told how many, with a few of them as its author
// wrote them, in one short line.
void TestValidatorRules::exportsNamedAFew()
{
    const QString file = QString::fromUtf8(fixtureDir) + "/libextra_exports_plugin.so";
    const QStringList functions = LumoPluginHost::PluginFile(file).exportedFunctions();
    QVERIFY(functions.size() > 10);
    for (const QJsonValue &value : validatedChecks(file)) {
        const QJsonObject result = value.toObject();
        if (result.value("name").toString() != QLatin1String("file.exports"))
            continue;
        const QString said = result.value("reason").toString();
        QVERIFY2(said.startsWith(QStringLiteral("exports %1 functions, not just Qt's two entry points: %2 others, such as ")
                                     .arg(functions.size())
                                     .arg(functions.size() - 2)),
                 qPrintable(said));
        QCOMPARE(said.count(QLatin1String("), ")), 2);
        QVERIFY2(said.contains(QLatin1String("FixturePluginBase::")) && !said.contains(QLatin1String("_ZN")),
                 qPrintable(said));
        QVERIFY2(said.size() < 400, qPrintable(said));
        return;
    }
    QFAIL("no file.exports check");
}

QTEST_GUILESS_MAIN(TestValidatorRules)
// A check whose process a plug-in ends names the step the plug-in was in, whichever way the
// check reached it: through the loader, the host's sequence, or its own calls.
void TestValidatorRules::failuresNameTheStep_data()
{
    QTest::addColumn<QString>("file"); // under the fixtures' folder
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("reason");

    const QString abort = QStringLiteral("crashed with SIGABRT (Aborted) in CreateUI");
    QTest::newRow("loading") << "libcrash_in_constructor_plugin.so" << "object.converts"
                             << "crashed with SIGSEGV (Segmentation fault) in qt_plugin_instance";
    QTest::newRow("the host's sequence") << "libabort_in_create_ui_plugin.so" << "lifecycle.sequence" << abort;
    QTest::newRow("a check's own calls") << "libabort_in_create_ui_plugin.so" << "lifecycle.find-widget-names" << abort;
    QTest::newRow("a hostile host") << "libabort_in_create_ui_plugin.so" << "hostile.throwing-managers" << abort;
    QTest::newRow("reload cycles") << "libabort_in_create_ui_plugin.so" << "resources.reload" << abort;
    QTest::newRow("an exit in the entry") << "libexit_in_title_plugin.so" << "lifecycle.sequence"
                                          << "the plug-in ended the process with exit code 3 in GetTitle";
    QTest::newRow("a throw in the entry") << "libthrowing_plugin.so" << "lifecycle.sequence"
                                          << "the plug-in threw: no title today, in GetTitle";
    QTest::newRow("a throw in a check's own calls") << "libthrowing_plugin.so" << "lifecycle.find-widget-names"
                                                    << "the plug-in threw: no title today, in GetTitle";
}

void TestValidatorRules::failuresNameTheStep()
{
    QFETCH(QString, file);
    QFETCH(QString, check);
    QFETCH(QString, reason);
    bool seen = false;
    for (const QJsonValue &value : validatedChecks(QString::fromUtf8(fixtureDir) + '/' + file)) {
        const QJsonObject result = value.toObject();
        if (result.value("name").toString() != check)
            continue;
        seen = true;
        QVERIFY(!result.value("passed").toBool());
        QCOMPARE(result.value("reason").toString(), reason);
    }
    QVERIFY2(seen, qPrintable(check));
}

// --validate --list names the checks that a validation runs, in its order and at their
// levels, each with what it checks, as text, as JSON and in the manual page.
void TestValidatorRules::listIsWhatRuns()
{
    const ProgramRun::Result json = ProgramRun::host({"--validate", "--list", "--json"}).run();
    QVERIFY(json.finished);
    QCOMPARE(json.exitCode, 0);
    const QJsonArray listed = QJsonDocument::fromJson(json.out).array();
    const QJsonArray ran = validatedChecks(QStringLiteral(MODULE_FILE));
    QCOMPARE(listed.size(), ran.size());

    const ProgramRun::Result text = ProgramRun::host({"--validate", "--list"}).run();
    QVERIFY(text.finished);
    QCOMPARE(text.exitCode, 0);
    const QStringList rows = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts).mid(1);
    QCOMPARE(rows.size(), listed.size());

    QFile manual(QStringLiteral(MANUAL_PAGE));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll());
    QVERIFY(!page.contains("@LUMO_HOST_CHECKS@"));

    int gates = 0;
    for (int index = 0; index < listed.size(); ++index) {
        const QJsonObject check = listed.at(index).toObject();
        const QString name = check.value("name").toString();
        QCOMPARE(name, ran.at(index).toObject().value("name").toString());
        QCOMPARE(check.value("level").toInt(), ran.at(index).toObject().value("level").toInt());
        const QString summary = check.value("summary").toString();
        QVERIFY2(summary.size() > 10, qPrintable(name));
        gates += check.value("gate").toBool() ? 1 : 0;

        const QStringList columns = rows.at(index).split(' ', Qt::SkipEmptyParts);
        QCOMPARE(columns.value(0), name);
        QCOMPARE(columns.value(1).toInt(), check.value("level").toInt());
        QCOMPARE(columns.value(2) == QLatin1String("gate"), check.value("gate").toBool());
        QVERIFY2(rows.at(index).endsWith("  " + summary), qPrintable(rows.at(index)));

        QVERIFY2(page.contains(".B " + QString(name).replace('-', "\\-") + '\n'), qPrintable(name));
    }
    // A file that is no plug-in, and a plug-in that gives no object, stop the checks.
    QVERIFY(gates >= 2);
}

#include "tst_validator_rules.moc"

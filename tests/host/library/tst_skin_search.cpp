// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The skin search: the roots LUMO_SKIN_PATH and the XDG data folders give, what a report
// says of an image it did not find, and lumo-host resolving a plug-in's image in them, its
// children confined.

#include "program_run.h"
#include "saved_environment.h"

#include <LumoPluginHost/skin_resolver.h>

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using LumoPluginHost::SkinResolver;

namespace {


// The host's skin folder under share/, named as the host.
QString hostSkinFolder()
{
    // Taken from the program that is actually run, so the folders made in the scratch tree still
    // match if the host binary is renamed.
    return QFileInfo(ProgramRun::hostProgram()).fileName();
}

} // namespace

// The first two tests call SkinResolver in this process, and searchRoots() changes the process
// environment for it. The last two start lumo-host and read its report, with variables set on the
// ProgramRun instead. All rows share one scratch tree, built once by initTestCase(), so a folder
// added for one row can change what another row finds.
class TestSkinSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void searchRoots_data();
    void searchRoots();
    void notFoundReason_data();
    void notFoundReason();
    void hostFindsTheSkin_data();
    void hostFindsTheSkin();
    void emptyImagePathIsNoMiss();

private:
    // text with each "@" as the scratch folder.
    QString scratched(QString text) const { return text.replace(QLatin1Char('@'), m_scratch.path()); }
    bool makeFile(const QString &relative);

    QTemporaryDir m_scratch;
    // Must list every variable a searchRoots() row sets or unsets, or the change would leak into
    // later rows.
    const SavedEnvironment m_saved{"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "LUMO_SKIN_PATH"};
};

// The parent folders are made first because QFile::open() does not create them. The content is
// three bytes, not a real image, so these tests can only show that a file was located.
bool TestSkinSearch::makeFile(const QString &relative)
{
    const QString file = m_scratch.filePath(relative);
    QFile out(file);
    return QDir().mkpath(QFileInfo(file).absolutePath()) && out.open(QIODevice::WriteOnly) && out.write("png") == 3;
}

void TestSkinSearch::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    const QString name = hostSkinFolder();
    // dataB deliberately has no lumo-test-skin below it, and "missing" is not created at all: the
    // rows that name them expect no root from either.
    for (const QString &folder : QStringList{"home/.local/share/lumo-test-skin", "dataA/lumo-test-skin", "dataB",
                                  "dataC/lumo-test-skin", "extra1", "extra2", "dataA/" + name})
        QVERIFY(QDir().mkpath(m_scratch.filePath(folder)));
    for (const QString &image : QStringList{"xdg/" + name + "/Skin/out.png", "local/" + name + "/Skin/out.png",
                                 "usr/" + name + "/Skin/out.png", "extra/Skin/out.png"})
        QVERIFY(makeFile(image));
    // A skin folder without Skin/out.png. It is a root that is there but lacks the image, so the
    // search has to go on to the next one.
    QVERIFY(QDir().mkpath(m_scratch.filePath("usr-only/" + name)));
}

// Qt Test calls this after each data row, also a failed one, so every row starts from the saved
// environment.
void TestSkinSearch::cleanup()
{
    m_saved.restore();
}

void TestSkinSearch::searchRoots_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value, "@" the scratch folder; NAME alone unsets
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QStringList>("roots"); // the first ones expected, in order
    QTest::addColumn<bool>("exact");        // no more: XDG_DATA_DIRS names none of the system's

    // Names without "=", which searchRoots() unsets, so that values from the developer's session
    // cannot add roots.
    const QStringList unset{"XDG_DATA_HOME", "XDG_DATA_DIRS", "LUMO_SKIN_PATH"};
    QTest::newRow("defaults: the home's data folder") << QStringList{"HOME=@/home"} + unset << "lumo-test-skin"
                                                      << QStringList{"@/home/.local/share/lumo-test-skin"} << false;
    // dataC comes first, from XDG_DATA_HOME, then dataA. dataB has no skin folder, "relative" is
    // not an absolute path, and "@/dataC/" is dataC again despite its trailing slash, so two roots
    // remain of five entries.
    QTest::newRow("XDG data folders in order, each once, those that are there")
        << QStringList{"LUMO_SKIN_PATH", "XDG_DATA_HOME=@/dataC", "XDG_DATA_DIRS=@/dataA:@/dataB:relative:@/dataC/"}
        << "lumo-test-skin" << QStringList{"@/dataC/lumo-test-skin", "@/dataA/lumo-test-skin"} << true;
    // Entries of LUMO_SKIN_PATH are roots themselves, with no folder name appended. The empty
    // entry between the two colons and the missing folder give none.
    QTest::newRow("LUMO_SKIN_PATH first")
        << QStringList{"LUMO_SKIN_PATH=@/extra1::@/extra2:@/missing", "XDG_DATA_HOME=@/dataA", "XDG_DATA_DIRS=@/dataB"}
        << "lumo-test-skin" << QStringList{"@/extra1", "@/extra2", "@/dataA/lumo-test-skin"} << true;
    QTest::newRow("a relative XDG_DATA_HOME is as unset")
        << QStringList{"HOME=@/home", "XDG_DATA_HOME=dataA", "XDG_DATA_DIRS=@/dataB", "LUMO_SKIN_PATH"}
        << "lumo-test-skin" << QStringList{"@/home/.local/share/lumo-test-skin"} << true;
    // XDG_DATA_DIRS is left as inherited here, so further roots may follow and the row cannot be
    // exact.
    QTest::newRow("the host's skin folder, as built")
        << QStringList{"XDG_DATA_HOME=@/dataA", "LUMO_SKIN_PATH"} << "" << QStringList{"@/dataA/" + hostSkinFolder()} << false;
}

void TestSkinSearch::searchRoots()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, folderName);
    QFETCH(QStringList, roots);
    QFETCH(bool, exact);
    // Splits at the first "=" only: section(..., 1) keeps the rest of the text, so a value may
    // itself contain "=".
    for (const QString &variable : environment) {
        const QByteArray name = variable.section(QLatin1Char('='), 0, 0).toUtf8();
        if (variable.contains(QLatin1Char('=')))
            qputenv(name.constData(), scratched(variable.section(QLatin1Char('='), 1)).toUtf8());
        else
            qunsetenv(name.constData());
    }
    const QStringList found = SkinResolver::searchRoots(folderName);
    QStringList expected;
    for (const QString &root : roots)
        expected << scratched(root);
    // Beyond the scratch folder, only the system's data folders may follow.
    QCOMPARE(found.mid(0, expected.size()), expected);
    // Applies to inexact rows too: a surplus root inside the scratch folder is a wrong or repeated
    // entry, never one of the system's.
    for (const QString &more : found.mid(expected.size()))
        QVERIFY2(!more.startsWith(m_scratch.path()), qPrintable(more));
    if (exact)
        QCOMPARE(found, expected);
}

void TestSkinSearch::notFoundReason_data()
{
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason"); // "@" the scratch folder

    // The second root ends in a slash, which the expected reason does not show.
    const QStringList two{"@/dataA", "@/dataB/"};
    QTest::newRow("no image") << two << "" << "";
    // The ".." only cancels the first theme1, so the path stays inside the skin and is reported in
    // its cleaned form.
    QTest::newRow("a path in the skin") << two << "./Skin/theme1/../theme1/tile.png"
                                        << "looked for Skin/theme1/tile.png in @/dataA, @/dataB";
    // The first ".." cancels Skin and the second climbs above the root, although the path starts
    // inside it.
    QTest::newRow("climbs out") << two << "Skin/../../tile.png" << "it leads outside the skin";
    QTest::newRow("climbs out at once") << two << "../outside.png" << "it leads outside the skin";
    QTest::newRow("absolute") << two << "/etc/passwd" << "an absolute path, never read";
    QTest::newRow("no root") << QStringList() << "Skin/tile.png" << "no skin root to look in";
}

void TestSkinSearch::notFoundReason()
{
    QFETCH(QStringList, roots);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    for (QString &root : roots)
        root = scratched(root);
    const SkinResolver skin(roots);
    // Each row must miss, as a reason is only of interest then; neither dataA nor dataB holds a
    // Skin folder.
    QCOMPARE(skin.resolve(path), QString());
    QCOMPARE(skin.notFoundReason(path), scratched(reason));
}

void TestSkinSearch::hostFindsTheSkin_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value, "@" the scratch folder
    QTest::addColumn<QString>("resolved");        // the fixture's Skin/out.png, empty when not found

    const QString name = hostSkinFolder();
    QTest::newRow("in XDG_DATA_HOME") << QStringList{"XDG_DATA_HOME=@/xdg"}
                                      << "@/xdg/" + name + "/Skin/out.png";
    // "none" does not exist and usr-only lacks the image, so local is the first with it. usr has
    // it as well, which shows that the order decides.
    QTest::newRow("in XDG_DATA_DIRS, the first that has it")
        << QStringList{"XDG_DATA_HOME=@/none", "XDG_DATA_DIRS=@/usr-only:@/local:@/usr"}
        << "@/local/" + name + "/Skin/out.png";
    // Both places hold the image, so only the precedence of LUMO_SKIN_PATH gives the expected
    // path.
    QTest::newRow("in LUMO_SKIN_PATH, before the XDG folders")
        << QStringList{"LUMO_SKIN_PATH=@/extra", "XDG_DATA_HOME=@/xdg"} << "@/extra/Skin/out.png";
    // XDG_DATA_DIRS is set so that an installed skin in the system's folders cannot be found.
    QTest::newRow("nowhere") << QStringList{"XDG_DATA_HOME=@/none", "XDG_DATA_DIRS=@/usr-only"} << "";
}

void TestSkinSearch::hostFindsTheSkin()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, resolved);
    const QString fixture = QStringLiteral(FIXTURE_DIR "/libdistinct_answers_plugin.so");
    auto run = [&](const QStringList &arguments) {
        ProgramRun host = ProgramRun::host(QStringList{"--lang", "C"} + arguments + QStringList{fixture});
        // Comes before the row's own variables, so an inherited value is dropped but a row can
        // still set one.
        host.unset(QStringLiteral("LUMO_SKIN_PATH"));
        for (const QString &variable : environment)
            host.set(variable.section(QLatin1Char('='), 0, 0), scratched(variable.section(QLatin1Char('='), 1)));
        return host.run().out;
    };

    // The host runs twice with the same environment, once for JSON and once for text. The roots
    // listed in the JSON serve to build the line expected in the text.
    const QJsonObject document = QJsonDocument::fromJson(run({"--json"})).object();
    const QJsonObject entry = document.value("plugins").toArray().at(0).toObject().value("entry").toObject();
    QCOMPARE(entry.value("resolvedImage2").toString(), scratched(resolved));
    QStringList roots;
    for (const QJsonValue &root : document.value("host").toObject().value("skinRoots").toArray())
        roots << root.toString();

    // The text report: a miss names the path looked for and the roots searched.
    const QList<QByteArray> lines = run({}).split('\n');
    // The same in every row, since a path that leads outside is refused whatever the roots are.
    // contains() compares whole lines, so extra text would fail.
    QVERIFY(lines.contains("    Image 1:       ../outside.png (not found in the skin: it leads outside the skin)"));
    const QByteArray image2 = resolved.isEmpty()
        ? "    Image 2:       Skin/out.png (not found in the skin: looked for Skin/out.png in "
            + roots.join(", ").toUtf8() + ")"
        : QByteArray("    Image 2:       Skin/out.png");
    QVERIFY2(lines.contains(image2), lines.join('\n').constData());
}

void TestSkinSearch::emptyImagePathIsNoMiss()
{
    const ProgramRun::Result run
        = ProgramRun::host({"--lang", "C", QStringLiteral(FIXTURE_DIR "/libnotifying_widget_plugin.so")}).run();
    const QByteArray out = run.out;
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, out.constData());
    // The newline straight after each label's spaces proves that no "not found" note was added.
    QVERIFY2(out.contains("    Image 1:       \n    Image 2:       \n"), out.constData());
}

// Runs on a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestSkinSearch)
#include "tst_skin_search.moc"

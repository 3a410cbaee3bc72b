// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The host library as a host author uses it: loading with a reason for every failure,
// the host's sequence, finding plug-in files, resolving skin paths and installing
// translations.

#include <LumoPluginHost/entry_values.h>
#include <LumoPluginHost/host_sequence.h>
#include <LumoPluginHost/plugin_discovery.h>
#include <LumoPluginHost/plugin_loader.h>
#include <LumoPluginHost/plugin_translations.h>
#include <LumoPluginHost/skin_resolver.h>

#include <LumoPluginContract/plugin_api.h>

#include <QtTest>

#include <QLibraryInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace LumoPluginHost;

// Lets replacedFile_data use the nested enum as a column type, which Qt 5 allows only for declared
// types.
Q_DECLARE_METATYPE(LumoPluginHost::PluginLoader::Unloading)

namespace {

const QString modulePath = QStringLiteral(PLUGIN_FILE);

QString fixture(const char *name)
{
    return QStringLiteral(FIXTURE_DIR "/") + QString::fromLatin1(name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A copy of the module whose exported name is spelt otherwise: a plug-in with metadata
// and without its entry point.
QString withoutInstance(const QTemporaryDir &scratch)
{
    QFile module(modulePath);
    if (!module.open(QIODevice::ReadOnly))
        return QString();
    // The name is searched with its closing null byte, so a longer name that merely begins with it
    // is left alone. Each match has its last letter, 17 bytes after the start, turned from e into
    // f. The length does not change, so every offset in the file stays valid.
    QByteArray image = module.readAll();
    const QByteArray name("qt_plugin_instance");
    for (int at = image.indexOf(name + '\0'); at >= 0; at = image.indexOf(name + '\0', at + 1))
        image[at + name.size() - 1] = 'f';
    // The name is fixed, so a second call writes the same file again. On failure the path returned
    // is empty, which a loader reports as missing and not as lacking the function.
    const QString copy = scratch.filePath("libNoInstance.so");
    return writeFile(copy, image) ? copy : QString();
}

QString qtPlugins()
{
#if QT_VERSION_MAJOR >= 6
    return QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
}

} // namespace

// The tests drive the library in the order a host would: PluginLoader checks and loads a file and
// gives its API object, CreateUI makes the UI, readEntry or HostSequence reads the widget, and
// Release comes before unload(). They share one process, so a plug-in object left behind by one
// test would be met by the next; each test therefore releases and unloads what it loaded. The
// scratch folder is shared too, and the _data slots check that it is valid, as there is no
// initTestCase.
class TestPluginHost : public QObject
{
    Q_OBJECT

private slots:
    void reasonKeys();
    void load_data();
    void load();
    void loadSteps();
    void loadLibraryAlone();
    void readEntrySteps();
    void hostSequence_data();
    void hostSequence();
    void hookSteps();
    void discovery();
    void searchFolders();
    void searchFoldersByDefault();
    void skin_data();
    void skin();
    void translations();
    void replacedFile_data();
    void replacedFile();

private:
    QTemporaryDir m_scratch;
};

void TestPluginHost::reasonKeys()
{
    // Every key once, and back to its reason.
    QSet<QString> keys;
    // Walks the numbers from Missing to CrashedBefore, so these must be the first and last reasons
    // with no gap between them. A reason added after CrashedBefore is not tested until the bound
    // is moved.
    for (int value = int(Reason::Missing); value <= int(Reason::CrashedBefore); ++value) {
        const QString key = reasonKey(Reason(value));
        QVERIFY(!key.isEmpty());
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
        QCOMPARE(reasonFromKey(key), Reason(value));
    }
    QCOMPARE(reasonKey(Reason::None), QString());
    // A number that is no reason gives an empty key, and an unknown key gives None, so neither
    // direction fails on input from elsewhere.
    QCOMPARE(reasonKey(Reason(1000)), QString());
    QCOMPARE(reasonFromKey(QStringLiteral("no-such-reason")), Reason::None);
    QVERIFY(Result().isOk());
    QCOMPARE(Result::failure(Reason::OtherQt, QStringLiteral("m")).reasonKey(), QStringLiteral("other-qt"));
}

void TestPluginHost::load_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    QVERIFY(m_scratch.isValid());
    const QString text = m_scratch.filePath("libnotes.so");
    QVERIFY(writeFile(text, "not a library\n"));
    const QString fifo = m_scratch.filePath("libfifo.so");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString noInstance = withoutInstance(m_scratch);
    QVERIFY(!noInstance.isEmpty());

    // The message column holds how the message must begin, because the rest can depend on the
    // versions and on the system's own words. An empty cell is stricter: the message must then be
    // empty.
    QTest::newRow("the module") << modulePath << "" << "";
    QTest::newRow("missing") << m_scratch.filePath("gone.so") << "missing" << "no such file or directory";
    QTest::newRow("folder") << m_scratch.path() << "not-a-file" << "not a file";
    QTest::newRow("FIFO") << fifo << "not-a-file" << "not a file";
    QTest::newRow("text file") << text << "not-a-plugin" << "not a Qt plug-in";
    QTest::newRow("library, no plug-in") << QStringLiteral(GUI_LIBRARY) << "not-a-plugin"
                                         << "not a Qt plug-in: the library has no plug-in metadata and exports no "
                                            "qt_plugin_instance";
    QTest::newRow("metadata, no qt_plugin_instance") << noInstance << "no-instance"
                                                     << "the library exports no qt_plugin_instance";
    QTest::newRow("other Qt") << fixture("libforeign_qt_plugin.so") << "other-qt" << "built for Qt ";
    // This failure and the next one show only when the code is loaded, so load() leaves these two
    // out of its check that nothing was loaded.
    QTest::newRow("unresolved symbol") << fixture("libunresolved_symbol_plugin.so") << "unresolved-symbol"
                                       << "unresolved symbol lumo_fixture_function_that_no_library_defines: ";
    // A real plug-in of this Qt that loads and gives a root object, but the object does not offer
    // the client-UI interface.
    QTest::newRow("Qt image plug-in") << qtPlugins() + "/imageformats/libqgif.so" << "other-plugin-kind"
                                      << "not a client-UI plug-in: its root object";
}

void TestPluginHost::load()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    PluginLoader loader(file);
    const Result result = loader.load();
    QCOMPARE(result.reasonKey(), reason);
    QVERIFY2(message.isEmpty() ? result.message().isEmpty() : result.message().startsWith(message),
             qPrintable(result.message()));
    // An API object is there exactly when the load succeeded, so a caller may test either one.
    QCOMPARE(result.isOk(), loader.api() != nullptr);
    // The file's own check gives the same answer for what it can tell without loading.
    if (!loader.file().loadability())
        QCOMPARE(loader.file().loadability().reasonKey(), reason);
    // Nothing is loaded of a file that the checks refuse before loading.
    if (reason == "missing" || reason == "not-a-file" || reason == "not-a-plugin" || reason == "other-qt"
        || reason == "no-instance")
        QVERIFY(!loader.isLoaded());
    // Released and unloaded, so that the next test gets a fresh plug-in object.
    if (loader.api())
        loader.api()->Release();
    loader.unload();
}

void TestPluginHost::loadSteps()
{
    QStringList steps;
    PluginLoader loader(modulePath);
    // The list is declared before the loader, so it outlives the loader that holds a reference to
    // it.
    loader.setStepObserver([&steps](const char *step) { steps << QString::fromLatin1(step); });
    QVERIFY(loader.load());
    QCOMPARE(steps, QStringList({"metadata", "load", "qt_plugin_instance", "convert"}));
    // A second call answers the same, without doing it again.
    QVERIFY(loader.load());
    // Still the four steps of the first call: a repeated load() names none.
    QCOMPARE(steps.size(), 4);
    QCOMPARE(loader.file().key(), QStringLiteral("AlarmManagerUI"));
    QCOMPARE(loader.file().metaData().value("className").toString(), QStringLiteral("CAlarmManagerUIPlugin"));
    loader.api()->Release();
    QVERIFY(!loader.unload()); // kept mapped: texts of the plug-in may outlive it
    QVERIFY(!loader.api());

    // After unload(), load() loads again: a fresh object, not the answer of before.
    QVERIFY(loader.load());
    QVERIFY(loader.api());
    // The observer stays set across unload(), so the second full load adds its four steps to the
    // first four.
    QCOMPARE(steps.size(), 8);
    loader.api()->Release();
    loader.unload();

    // The file is read when load() runs, not when the loader is made.
    QTemporaryDir dir;
    const QString later = dir.filePath("libLater.so");
    // Made while the file does not exist yet. If the constructor read the file, the load after the
    // copy would still answer that it is missing.
    PluginLoader early(later);
    QVERIFY(QFile::copy(modulePath, later));
    QVERIFY2(early.load(), qPrintable(early.load().message()));
    early.api()->Release();
    early.unload();
}

void TestPluginHost::loadLibraryAlone()
{
    QStringList steps;
    // With unloading allowed, unload() is expected to return true at the end, where the default in
    // loadSteps returns false.
    PluginLoader loader(modulePath, PluginLoader::Unloading::Allow);
    loader.setStepObserver([&steps](const char *step) { steps << QString::fromLatin1(step); });
    // Before loadLibrary() there is no code to point to, so the function is null.
    QVERIFY(!loader.instanceFunction());
    QVERIFY(loader.loadLibrary());
    QCOMPARE(steps, QStringList({"metadata", "load"}));
    QVERIFY(loader.isLoaded());
    // loadLibrary() stops before the plug-in's object is made, which the missing last two steps
    // show as well.
    QVERIFY(!loader.root());

    // The plug-in's own entry point: one object until it is deleted, a fresh one after.
    const PluginLoader::InstanceFunction instance = loader.instanceFunction();
    QVERIFY(instance);
    // The QPointer becomes null when the object is deleted. The second call must give the same
    // object, not another one.
    QPointer<QObject> first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first.data());
    auto *api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(first.data());
    QVERIFY(api);
    // What the object holds goes with Release, not with its deletion.
    api->Release();
    // The object was made through the entry point here and not by load(), so the test deletes it
    // itself. Only then does load() below get a fresh one.
    delete first.data();

    // load() goes on from the loaded code.
    QVERIFY(loader.load());
    // The first two steps are not repeated; only the two that were still open are added.
    QCOMPARE(steps, QStringList({"metadata", "load", "qt_plugin_instance", "convert"}));
    QVERIFY(loader.api());
    loader.api()->Release();
    QVERIFY(loader.unload());
    // The code is unmapped now, so the pointer kept in instance must not be called any more
    // either.
    QVERIFY(!loader.instanceFunction());

    // Refused before any code runs, as load() refuses it.
    PluginLoader noInstance(withoutInstance(m_scratch));
    // The path is not checked before: if the copy could not be made it would be empty, and this
    // comparison would find another reason than no-instance.
    QCOMPARE(noInstance.loadLibrary().reasonKey(), QStringLiteral("no-instance"));
    QVERIFY(!noInstance.isLoaded());
    QVERIFY(!noInstance.instanceFunction());
}

void TestPluginHost::readEntrySteps()
{
    PluginLoader loader(modulePath);
    QVERIFY(loader.load());
    LumoPluginAPI::IClientUIPluginAPI *api = loader.api();
    // GetUI() has a UI to give only after this call and until Release.
    api->CreateUI();
    QStringList steps;
    const EntryValues values = readEntry(api->GetUI()->GetWidget(),
                                         [&steps](const char *step) { steps << QString::fromLatin1(step); });
    // The thirteen getters in the order in which they are called. A crash or throw is pinned to
    // the step named last, so each name has to come before its call.
    QCOMPARE(steps, QStringList({"GetWidgetName", "GetView", "GetTitle", "GetIcon", "GetDescription",
                                 "GetImagePath1", "GetImagePath2", "GetAuxText1", "GetAuxIcon1", "GetAuxText2",
                                 "GetAuxIcon2", "GetAuxData", "GetAuxFlag"}));
    QCOMPARE(values.title, QStringLiteral("Event Config"));
    // Reading again without an observer gives equal values, so a read changes nothing in the
    // widget.
    QCOMPARE(values, readEntry(api->GetUI()->GetWidget()));
    api->Release();
    loader.unload();
}

void TestPluginHost::hostSequence_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("steps"); // the steps named, up to the one before Release

    const QStringList built{"GetPluginName", "GetRightName", "AddResourceManager", "CreateUI", "GetUI", "GetWidget"};
    const QStringList entry{"GetWidgetName", "GetView",      "GetTitle",    "GetIcon",     "GetDescription",
                            "GetImagePath1", "GetImagePath2", "GetAuxText1", "GetAuxIcon1", "GetAuxText2",
                            "GetAuxIcon2",   "GetAuxData",    "GetAuxFlag"};
    QTest::newRow("the module") << modulePath << "" << "" << QStringList(built + entry);
    // The first five names, up to GetUI: with no UI object GetWidget is never asked for.
    QTest::newRow("no UI object") << fixture("libno_ui_plugin.so") << "no-ui" << "GetUI"
                                  << QStringList(built.mid(0, 5));
    QTest::newRow("no widget") << fixture("libno_widget_plugin.so") << "no-widget" << "GetWidget" << built;
    // The step that throws is still in the list, as it is named before it is called: the six names
    // of built, then GetWidgetName, GetView and GetTitle make nine.
    QTest::newRow("a throw in GetTitle") << fixture("libthrowing_plugin.so") << "threw" << "GetTitle"
                                         << QStringList(built + entry.mid(0, 3));
}

void TestPluginHost::hostSequence()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, step);
    QFETCH(QStringList, steps);

    PluginLoader loader(file);
    QVERIFY2(loader.load(), qPrintable(loader.load().message()));
    HostSequence sequence;
    QStringList named;
    sequence.setStepObserver([&named](const char *name) { named << QString::fromLatin1(name); });
    int hooked = 0;
    sequence.setWidgetHook([&](LumoPluginAPI::IAbstractUI *ui, LumoPluginAPI::IAbstractWidget *widget) {
        ++hooked;
        // A failed comparison in here leaves only the lambda. The run goes on to its Release, and
        // QtTest still counts the failure.
        QCOMPARE(ui, loader.api()->GetUI());
        QCOMPARE(widget, ui->GetWidget());
    });
    // run() releases the plug-in itself, so unlike the other tests this one must not call Release
    // before unload().
    const HostSequence::Outcome outcome = sequence.run(loader.api());

    QCOMPARE(outcome.reasonKey(), reason);
    QCOMPARE(outcome.step, step);
    // Released whatever came before, and only once.
    QCOMPARE(named, steps + QStringList{"Release"});
    // The hook runs once wherever GetWidget was reached, and that includes the row whose plug-in
    // has no widget. Where the run ends at GetUI it does not run.
    QCOMPARE(hooked, steps.contains("GetWidget") ? 1 : 0);
    QCOMPARE(bool(outcome.exception), reason == "threw");
    // The entry counts as read only when the whole sequence went through; after a throw halfway
    // the values are not to be used.
    QCOMPARE(outcome.entryRead, reason.isEmpty());
    if (reason.isEmpty()) {
        QCOMPARE(outcome.entry.title, QStringLiteral("Event Config"));
        QVERIFY(!outcome.pluginName.isEmpty());
        QVERIFY(!loader.api()->GetUI()); // released
    }
    if (reason == "threw")
        QCOMPARE(outcome.message(), QStringLiteral("the plug-in threw: no title today"));
    loader.unload();
}

// A hook that names the step it calls has a throw there attributed to that step.
void TestPluginHost::hookSteps()
{
    PluginLoader loader(modulePath);
    QVERIFY(loader.load());
    HostSequence sequence;
    QStringList named;
    sequence.setStepObserver([&named](const char *name) { named << QString::fromLatin1(name); });
    sequence.setWidgetHook([&sequence](LumoPluginAPI::IAbstractUI *, LumoPluginAPI::IAbstractWidget *) {
        // From here on a throw is put down to FindWidget. Without this call it would be blamed on
        // GetWidget, the last step the sequence named itself.
        sequence.step("FindWidget");
        throw std::runtime_error("not found");
    });
    const HostSequence::Outcome outcome = sequence.run(loader.api());
    QCOMPARE(outcome.reasonKey(), QStringLiteral("threw"));
    QCOMPARE(outcome.step, QStringLiteral("FindWidget"));
    // Release follows as the last step even though the hook threw, so the plug-in is let go here
    // as well.
    QCOMPARE(named.mid(named.size() - 3), QStringList({"GetWidget", "FindWidget", "Release"}));
    loader.unload();
}

void TestPluginHost::discovery()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("libfirst.so");
    QVERIFY(QFile::copy(modulePath, first));
    QVERIFY(QFile::link(first, dir.filePath("libsoft.so")));
    QCOMPARE(::link(QFile::encodeName(first).constData(), QFile::encodeName(dir.filePath("libhard.so")).constData()), 0);
    QVERIFY(writeFile(dir.filePath("notes.txt"), "not a plug-in"));
    // Has the same bytes as the first file but is a file of its own, so it has to be found. What
    // counts is the file, not its contents.
    QVERIFY(QFile::copy(modulePath, dir.filePath("libsecond.so")));
    QVERIFY(QDir(dir.path()).mkdir("sub.so"));

    // Each file once, however it is named: directly, through its folder, a link, a hard link.
    const FoundPlugins found = PluginDiscovery::find({first, dir.path(), dir.filePath("libsoft.so")});
    // The folder holds four library names, two of which are links to the first file. That file is
    // listed once, under the path by which it was given first. The text file and the folder named
    // sub.so are left out.
    QCOMPARE(found.files, QStringList({first, dir.filePath("libsecond.so")}));
    QVERIFY(found.problems.isEmpty());

    // A path that is not there is the host's to report, unless it was a default folder.
    const QString gone = dir.filePath("gone");
    QCOMPARE(PluginDiscovery::find({gone}).files, QStringList{gone});
    // The second argument marks the paths as default folders, which may be absent without anyone
    // being told.
    QVERIFY(PluginDiscovery::find({gone}, true).files.isEmpty());

    // Root can read the folder whatever its mode is, so there would be no problem to find.
    if (getuid() != 0) {
        const QString closed = dir.filePath("closed");
        QVERIFY(QDir(dir.path()).mkdir("closed"));
        QVERIFY(QFile::setPermissions(closed, QFileDevice::WriteOwner));
        const FoundPlugins denied = PluginDiscovery::find({closed});
        QCOMPARE(denied.problems.size(), 1);
        QCOMPARE(denied.problems.first().problem.reason(), Reason::Unreadable);
    }
}

void TestPluginHost::searchFolders()
{
    const QByteArray saved = qgetenv(PluginDiscovery::PathVariable);
    QTemporaryDir own;
    QVERIFY(own.isValid());
    // One value tries four things: a plain folder, an empty entry, which is dropped, a slash at
    // the end, which is removed, and the host's own folder. The last keeps its place in the list
    // and is not added a second time.
    qputenv(PluginDiscovery::PathVariable, "/opt/a::/opt/b/:" + QFile::encodeName(own.path()));
    const QStringList folders = PluginDiscovery::searchFolders(own.path(), QStringLiteral("lib/lumo/plugins"));
    QCOMPARE(folders, QStringList({"/opt/a", "/opt/b", own.path(), "/usr/local/lib/lumo/plugins"}));
    qunsetenv(PluginDiscovery::PathVariable);
    // Without the variable the folder below /usr/local comes first and the host's own one last.
    QCOMPARE(PluginDiscovery::searchFolders(own.path(), QStringLiteral("lib/lumo/plugins")),
             QStringList({"/usr/local/lib/lumo/plugins", own.path()}));
    // A null array means that the variable was not set, as opposed to set but empty. In that case
    // it stays unset, as it is by now.
    if (!saved.isNull())
        qputenv(PluginDiscovery::PathVariable, saved);
}

void TestPluginHost::searchFoldersByDefault()
{
    // This test stands a folder below the build tree's top, as a host in its prefix's bin/:
    // its own plug-in folder is the one the module is built into.
    QCOMPARE(PluginDiscovery::ownFolder(), QFileInfo(QStringLiteral(PLUGIN_FILE)).absolutePath());
    // The folder must be relative, because it is put below a prefix: the end of the host's own
    // folder here, and /usr/local in the search.
    QVERIFY(!QDir::isAbsolutePath(PluginDiscovery::installDir()));
    QVERIFY2(PluginDiscovery::ownFolder().endsWith(QLatin1Char('/') + PluginDiscovery::installDir()),
             qPrintable(PluginDiscovery::installDir()));
    QCOMPARE(PluginDiscovery::searchFolders(),
             PluginDiscovery::searchFolders(PluginDiscovery::ownFolder(), PluginDiscovery::installDir()));
}

void TestPluginHost::skin_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found"); // relative to the scratch folder, or empty

    QVERIFY(m_scratch.isValid());
    QDir scratch(m_scratch.path());
    QVERIFY(scratch.mkpath("skin/Skin/theme"));
    QVERIFY(scratch.mkpath("second/Skin/theme"));
    QVERIFY(scratch.mkpath("skin2/Skin/theme"));
    QVERIFY(writeFile(m_scratch.filePath("skin/Skin/theme/tile.png"), "png"));
    QVERIFY(writeFile(m_scratch.filePath("second/Skin/theme/other.png"), "png"));
    QVERIFY(writeFile(m_scratch.filePath("outside.png"), "png"));
    // The link lies inside the skin but its target does not, so the path alone looks right and
    // only following the link shows that it leads out.
    QVERIFY(QFile::link(m_scratch.filePath("outside.png"), m_scratch.filePath("skin/Skin/theme/out.png")));
    QVERIFY(QFile::link(m_scratch.filePath("skin/Skin/theme/tile.png"), m_scratch.filePath("skin/Skin/in.png")));
    // A folder beside the root whose name begins with the root's.
    QVERIFY(writeFile(m_scratch.filePath("skin2/Skin/theme/beside.png"), "png"));
    // The target's path begins with the same letters as the root's, skin and skin2, so a plain
    // comparison of beginnings would accept it. The root has to be compared as a whole folder
    // name.
    QVERIFY(QFile::link(m_scratch.filePath("skin2/Skin/theme/beside.png"),
                        m_scratch.filePath("skin/Skin/theme/beside.png")));

    QTest::newRow("in the first root") << "./Skin/theme/tile.png" << "skin/Skin/theme/tile.png";
    // Only the second root has this file, so the search must go on when the first one lacks it.
    QTest::newRow("in the second root") << "Skin/theme/other.png" << "second/Skin/theme/other.png";
    // The answer is the path of the link itself, not that of the file it leads to.
    QTest::newRow("a link inside the skin") << "Skin/in.png" << "skin/Skin/in.png";
    QTest::newRow("missing") << "Skin/theme/none.png" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("a folder") << "Skin/theme" << "";
    QTest::newRow("climbs out") << "../outside.png" << "";
    // Two steps up from Skin/theme reach the root and the third leaves it, at outside.png. That
    // file exists, so the refusal cannot come from its absence.
    QTest::newRow("climbs out from inside") << "Skin/theme/../../../outside.png" << "";
    QTest::newRow("absolute") << m_scratch.filePath("outside.png") << "";
    QTest::newRow("a link that leads out") << "Skin/theme/out.png" << "";
    QTest::newRow("a link into a folder named as the root begins") << "Skin/theme/beside.png" << "";
}

void TestPluginHost::skin()
{
    QFETCH(QString, path);
    QFETCH(QString, found);
    const SkinResolver resolver({m_scratch.filePath("skin"), m_scratch.filePath("second/")});
    // The slash at the end of the second root is dropped, so paths built from it have no double
    // slash.
    QCOMPARE(resolver.roots(), QStringList({m_scratch.filePath("skin"), m_scratch.filePath("second")}));
    QCOMPARE(resolver.resolve(path), found.isEmpty() ? QString() : m_scratch.filePath(found));
}

void TestPluginHost::translations()
{
    PluginTranslations translations;
    QCOMPARE(PluginTranslations::folder(modulePath), QFileInfo(modulePath).absolutePath() + "/translations");
    // A key that would name a file elsewhere names none.
    for (const char *key : {"../translations/AlarmManagerUI", ":AlarmManagerUI", ".AlarmManagerUI"})
        QVERIFY2(translations.install(modulePath, {QString::fromLatin1(key)}, QLocale("de")).isEmpty(), key);
    // Nor a hidden file, though it is there.
    const QString hiddenBeside = m_scratch.filePath("hidden/libplugin.so");
    // Only the translations folder is made; libplugin.so itself does not exist. Installing goes by
    // the path beside the plug-in and needs no plug-in file for this check.
    QVERIFY(QDir().mkpath(PluginTranslations::folder(hiddenBeside)));
    QVERIFY(QFile::copy(PluginTranslations::folder(modulePath) + "/AlarmManagerUI_de.qm",
                        PluginTranslations::folder(hiddenBeside) + "/.AlarmManagerUI_de.qm"));
    QVERIFY(translations.install(hiddenBeside, {".AlarmManagerUI"}, QLocale("de")).isEmpty());
    // There is no file for de_DE, so the lookup has to shorten the locale to de to find this one.
    const QStringList installed = translations.install(modulePath, {"AlarmManagerUI"}, QLocale("de_DE"));
    QCOMPARE(installed, QStringList{PluginTranslations::folder(modulePath) + "/AlarmManagerUI_de.qm"});
    QCOMPARE(translations.files(), installed);

    PluginLoader loader(modulePath);
    QVERIFY(loader.load());
    loader.api()->CreateUI();
    QCOMPARE(readEntry(loader.api()->GetUI()->GetWidget()).title, QStringLiteral("Ereigniskonfiguration"));
    translations.remove();
    QVERIFY(translations.files().isEmpty());
    // The same widget, not made anew, now gives the English text: the title is translated when it
    // is read, not when the UI is created.
    QCOMPARE(readEntry(loader.api()->GetUI()->GetWidget()).title, QStringLiteral("Event Config"));
    loader.api()->Release();
    loader.unload();
    // A language without a file installs nothing and answers with an empty list.
    QVERIFY(translations.install(modulePath, {"AlarmManagerUI"}, QLocale("fr")).isEmpty());
}

void TestPluginHost::replacedFile_data()
{
    QTest::addColumn<PluginLoader::Unloading>("unloading");
    QTest::addColumn<QString>("reason"); // of the load after the file was replaced

    QTest::newRow("kept mapped") << PluginLoader::Unloading::Prevent << "still-mapped";
    QTest::newRow("unmapped") << PluginLoader::Unloading::Allow << "";
}

// A plug-in's file renamed over while it is loaded, then loaded again: the dynamic loader
// would hand back the old library under the same name, so the new file is loaded only when
// the old one is gone, and refused while it is still mapped.
void TestPluginHost::replacedFile()
{
    QFETCH(PluginLoader::Unloading, unloading);
    QFETCH(QString, reason);

    const QString first = fixture("libno_ui_plugin.so");
    const QString second = fixture("libno_widget_plugin.so");
    // Each row has a file name of its own, because the library of the first row stays mapped in
    // this process and would get in the way of the second under a shared name.
    const QString path = m_scratch.filePath(QStringLiteral("libreplaced-%1.so").arg(QTest::currentDataTag()));
    const QString next = path + ".next";
    QVERIFY(QFile::copy(first, path));
    QVERIFY(QFile::copy(second, next));
    const QString firstClass = PluginFile(first).metaData().value("className").toString();
    const QString secondClass = PluginFile(second).metaData().value("className").toString();
    // The class names have to differ, as they are what tells the old library from the new one
    // below.
    QVERIFY(!firstClass.isEmpty() && firstClass != secondClass);

    PluginLoader loader(path, unloading);
    QVERIFY(loader.load());
    QCOMPARE(QString::fromLatin1(loader.root()->metaObject()->className()), firstClass);
    loader.api()->Release();
    // The return value says whether the library was really unmapped, and the rest of the test
    // depends on that.
    QCOMPARE(loader.unload(), unloading == PluginLoader::Unloading::Allow);
    // The rename puts a new file under the path and leaves the old one to whoever still has it
    // mapped. Writing into the old file instead would change the mapped code itself.
    QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);

    const Result again = loader.load();
    QCOMPARE(again.reasonKey(), reason);
    if (!again) {
        QVERIFY2(again.message().contains("old library is still mapped"), qPrintable(again.message()));
        QVERIFY(!loader.isLoaded());
        // Although the load was refused, file() already describes the new file, so a host can say
        // what it did not load.
        QCOMPARE(loader.file().metaData().value("className").toString(), secondClass);
        return;
    }
    // The object's own class is asked, not the file's metadata, since only that shows which
    // library's code is running.
    QCOMPARE(QString::fromLatin1(loader.root()->metaObject()->className()), secondClass);
    loader.api()->Release();
    loader.unload();
}

QTEST_GUILESS_MAIN(TestPluginHost)
#include "tst_plugin_host.moc"

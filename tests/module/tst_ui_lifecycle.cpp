// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The whole host sequence through the real plug-in file: managers, CreateUI, GetUI,
// GetWidget, FindWidget, the descriptor values with their translations, Release, unload.

#include "expected_entry.h"
#include "fake_host.h"
#include "loaded_plugin.h"
#include <LumoPluginContract/plugin_api.h>

#include <QtTest>

#include <QPluginLoader>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace LumoPluginAPI;

// QtTest keeps table values as QVariant, so std::string must be a known metatype before addColumn
// and QFETCH can use it. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(std::string)

namespace {

// A cross-cast from the interface to the QObject side of the same object, which needs run-time
// type information. It gives null for a null widget, so callers check the result before using it.
QObject *objectOf(IAbstractWidget *widget)
{
    return dynamic_cast<QObject *>(widget);
}

// Context and source text of every message in a .ts file, as "context/source" => translation.
QMap<QString, QString> readTs(const QString &path)
{
    // Returned empty when the file cannot be opened, which the caller's size check then reports.
    QMap<QString, QString> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        // False here means an end tag or the end of the document, not necessarily that reading is
        // done. Going on to the next round lets one flat loop walk the nested elements. A
        // malformed file also makes atEnd() true, so the loop stops with what it has read so far.
        if (!xml.readNextStartElement())
            continue;
        // A context's name comes before its messages, and a source before its translation, so both
        // variables hold the right values when a translation is reached. Name "QObject" and source
        // "Event Config" give the key "QObject/Event Config". A repeated key keeps the later
        // translation.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            messages.insert(context + QLatin1Char('/') + source, xml.readElementText());
    }
    return messages;
}

} // namespace

// Each test that needs the module makes its own LoadedPlugin, so no test relies on the registry or
// widget of another. Where host managers are locals declared after the plug-in, they are destroyed
// before it, so Release has to come first at the end of a test.
class TestUiLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void wholeSequence();
    void findWidgetNames_data();
    void findWidgetNames();
    void createUiTwice();
    void emptyRegistry();
    void releaseWithoutUi();
    void createUiAfterReleaseIsRefused();
    void widgetMetacast_data();
    void widgetMetacast();
    void widgetMetaObject();
    void throwingHostObject();
    void translations_data();
    void translations();
    void translatorInstalledLater();
    void shippedTranslation();
    void shippedTranslationSources();
};

void TestUiLifecycle::wholeSequence()
{
    LoadedPlugin plugin;
    QVERIFY2(plugin.api, qPrintable(plugin.loader.errorString()));
    IClientUIPluginAPI *api = plugin.api;

    FakeHost::Manager other("other", "Other");
    FakeHost::TarnManager main("main");
    FakeHost::DeviceFunctionManager device("device");
    // The order matters: with "Other" registered first, each lookup has to pass a manager that
    // does not match before it reaches the main one.
    QVERIFY(api->AddResourceManager(&other));
    QVERIFY(api->AddResourceManager(&main));

    QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));
    api->CreateUI();
    IAbstractUI *ui = api->GetUI();
    QVERIFY(ui);
    QCOMPARE(api->GetUI(), ui);

    // A manager added after CreateUI but before the widget still reaches the module.
    QVERIFY(api->AddResourceManager(&device));
    // CreateUI only makes the UI object. The getters are first called by GetWidget, which is why
    // managers can still be added up to that point.
    QVERIFY(main.getterCalls.empty());

    IAbstractWidget *widget = ui->GetWidget();
    QVERIFY(widget);
    QCOMPARE(main.getterCalls, FakeHost::fillOrder());
    QCOMPARE(ui->GetWidget(), widget);
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), widget);
    QCOMPARE(main.getterCalls.size(), std::size_t(45)); // filled once

    // Reading the descriptor twice must give the same values, and the count after the loop shows
    // that neither read went back to the main manager's getters.
    for (int read = 0; read < 2; ++read) {
        const LumoPluginHost::EntryValues values = LumoPluginHost::readEntry(widget);
        QVERIFY2(ExpectedEntry::difference(values).isEmpty(), qPrintable(ExpectedEntry::difference(values)));
        // "AlarmManagerUI" has 14 characters. Checking the size of the std::string also rules out
        // a terminating zero counted as part of the name.
        QCOMPARE(values.widgetName.size(), std::size_t(14));
        QCOMPARE(values.imagePath1.size(), 35);
    }
    QCOMPARE(main.getterCalls.size(), std::size_t(45));

    QObject *widgetObject = objectOf(widget);
    QVERIFY(widgetObject);
    // With no parent, no other QObject will delete the widget, so its destruction below has to
    // come from Release.
    QCOMPARE(widgetObject->parent(), static_cast<QObject *>(nullptr));
    // Both spies must be connected before Release, as the widget's signal is sent while it is
    // being destroyed. Together they show that Release ends the widget but leaves the root object
    // alive.
    QSignalSpy widgetDestroyed(widgetObject, &QObject::destroyed);
    QSignalSpy rootDestroyed(plugin.root, &QObject::destroyed);

    api->Release();
    QCOMPARE(widgetDestroyed.count(), 1);
    QCOMPARE(rootDestroyed.count(), 0);
    QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));
    QVERIFY(!api->AddResourceManager(&other));
    // A second Release must be harmless and leave the plug-in in the same released state.
    api->Release();
    QCOMPARE(api->GetUI(), static_cast<IAbstractUI *>(nullptr));

    // The host's managers are untouched: nothing more was asked of them.
    QCOMPARE(main.getterCalls.size(), std::size_t(45));
    // The device manager was registered after the main one, and every lookup stops there, so its
    // name is never asked.
    QCOMPARE(device.nameCalls, 0);
    QCOMPARE(other.GetName(), std::string("Other"));

    // Unloading deletes the root object, which raises the spy's count from 0 to 1. From here on
    // plugin.root and api point to nothing usable.
    QVERIFY(plugin.loader.unload());
    QCOMPARE(rootDestroyed.count(), 1);
}

// Near misses of the one valid name. They show that matching is exact, with no trimming and no
// case folding.
void TestUiLifecycle::findWidgetNames_data()
{
    QTest::addColumn<std::string>("name");
    QTest::newRow("other letter case") << std::string("alarmmanagerui");
    QTest::newRow("trailing blank") << std::string("AlarmManagerUI ");
    QTest::newRow("leading blank") << std::string(" AlarmManagerUI");
    QTest::newRow("empty") << std::string();
    // The explicit length of 15 keeps the zero as a character of the string. Without it the
    // constructor would stop at the zero and produce the valid 14-character name.
    QTest::newRow("embedded zero") << std::string("AlarmManagerUI\0", 15);
    QTest::newRow("plug-in class") << std::string("CAlarmManagerWidget");
}

void TestUiLifecycle::findWidgetNames()
{
    QFETCH(std::string, name);
    LoadedPlugin plugin;
    FakeHost::TarnManager main("main");
    plugin.api->AddResourceManager(&main);
    plugin.api->CreateUI();
    IAbstractUI *ui = plugin.api->GetUI();

    // Before any GetWidget nothing is found under any name, and nothing is built.
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), static_cast<IAbstractWidget *>(nullptr));
    QCOMPARE(ui->FindWidget(name), static_cast<IAbstractWidget *>(nullptr));
    QVERIFY(main.getterCalls.empty());

    IAbstractWidget *widget = ui->GetWidget();
    QCOMPARE(ui->FindWidget(name), static_cast<IAbstractWidget *>(nullptr));
    // Finding the widget under its exact name shows that the null just before came from the wrong
    // name and not from a missing widget.
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), widget);
    plugin.api->Release();
}

// Repeating CreateUI must change nothing, both before and after the widget exists. The host keeps
// the ui pointer it got first, so replacing the object would leave that pointer dangling.
void TestUiLifecycle::createUiTwice()
{
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    IAbstractUI *ui = plugin.api->GetUI();
    plugin.api->CreateUI();
    QCOMPARE(plugin.api->GetUI(), ui);
    IAbstractWidget *widget = ui->GetWidget();
    plugin.api->CreateUI();
    QCOMPARE(plugin.api->GetUI(), ui);
    QCOMPARE(ui->GetWidget(), widget);
    plugin.api->Release();
}

// The widget does not depend on any manager being registered: GetWidget still builds it and it
// still answers its name.
void TestUiLifecycle::emptyRegistry()
{
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    IAbstractWidget *widget = plugin.api->GetUI()->GetWidget();
    QVERIFY(widget);
    QCOMPARE(widget->GetWidgetName(), std::string("AlarmManagerUI"));

    // A main manager added after the widget was built is never asked.
    FakeHost::TarnManager late("late");
    QVERIFY(plugin.api->AddResourceManager(&late));
    // The second GetWidget returns the existing widget and does not run the fill again, so the
    // late manager is accepted but has no effect on it.
    QCOMPARE(plugin.api->GetUI()->GetWidget(), widget);
    QVERIFY(late.getterCalls.empty());
    plugin.api->Release();
}

void TestUiLifecycle::releaseWithoutUi()
{
    LoadedPlugin plugin;
    FakeHost::Manager a("a", "A");
    QVERIFY(plugin.api->AddResourceManager(&a));
    plugin.api->Release();
    QCOMPARE(plugin.api->GetUI(), static_cast<IAbstractUI *>(nullptr));
    // Release closes the registry even when no UI was ever made: the manager accepted above is now
    // refused.
    QVERIFY(!plugin.api->AddResourceManager(&a));
    plugin.api->Release();
    // Registering a manager does not ask its name. Names are only read by the lookups during the
    // fill, which never ran here.
    QCOMPARE(a.nameCalls, 0);
}

// Release is final for a plug-in object, so a later CreateUI leaves GetUI at null. Only a new root
// object can start over.
void TestUiLifecycle::createUiAfterReleaseIsRefused()
{
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    plugin.api->GetUI()->GetWidget();
    plugin.api->Release();

    plugin.api->CreateUI();
    QCOMPARE(plugin.api->GetUI(), static_cast<IAbstractUI *>(nullptr));
    plugin.api->Release();
    QCOMPARE(plugin.api->GetUI(), static_cast<IAbstractUI *>(nullptr));

    // A fresh plug-in object starts again with a registry of its own.
    delete plugin.root;
    // Once the old root is deleted, instance() creates a new one from the module that is still
    // loaded. Both root and api must be replaced, since the old pointers are dangling.
    plugin.root = plugin.loader.instance();
    auto *fresh = qobject_cast<IClientUIPluginAPI *>(plugin.root);
    plugin.api = fresh;
    QVERIFY(fresh);
    fresh->CreateUI();
    QVERIFY(fresh->GetUI());
    fresh->Release();
}

// Each row gives a class name and which pointer the widget must answer with. Names count only when
// fully qualified and in the exact letter case. The last two rows name the interface of the root
// object, which the widget does not implement.
void TestUiLifecycle::widgetMetacast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("answer"); // "object", "interface" or "null"

    QTest::newRow("null") << QByteArray() << "null";
    QTest::newRow("class name") << QByteArray("AlarmManagerUI::CAlarmManagerWidget") << "object";
    QTest::newRow("interface name") << QByteArray("LumoPluginAPI::IAbstractWidget") << "interface";
    QTest::newRow("QObject") << QByteArray("QObject") << "object";
    QTest::newRow("unqualified interface") << QByteArray("IAbstractWidget") << "null";
    QTest::newRow("unqualified class") << QByteArray("CAlarmManagerWidget") << "null";
    QTest::newRow("interface in other case") << QByteArray("lumopluginapi::iabstractwidget") << "null";
    QTest::newRow("client-UI identity") << QByteArray("com.LumoPluginAPI.IClientUIPluginAPI(1.0)") << "null";
    QTest::newRow("client-UI interface") << QByteArray("LumoPluginAPI::IClientUIPluginAPI") << "null";
}

void TestUiLifecycle::widgetMetacast()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, answer);
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    IAbstractWidget *widget = plugin.api->GetUI()->GetWidget();
    QObject *object = objectOf(widget);
    QVERIFY(object);
    // The QObject and interface parts must lie at different addresses, or the "object" and
    // "interface" rows could not be told apart.
    QVERIFY(static_cast<void *>(object) != static_cast<void *>(widget));

    void *expected = answer == "object" ? static_cast<void *>(object)
                   : answer == "interface" ? static_cast<void *>(widget) : nullptr;
    // constData() of a null QByteArray points to an empty string, so the null row needs an
    // explicit nullptr to reach the null case.
    QCOMPARE(object->qt_metacast(name.isNull() ? nullptr : name.constData()), expected);
    plugin.api->Release();
}

void TestUiLifecycle::widgetMetaObject()
{
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    QObject *object = objectOf(plugin.api->GetUI()->GetWidget());
    const QMetaObject *meta = object->metaObject();
    QCOMPARE(meta->className(), "AlarmManagerUI::CAlarmManagerWidget");
    QCOMPARE(meta->superClass(), &QObject::staticMetaObject);
    // These counts include inherited members, so equality with QObject's means that the widget
    // adds no signals, slots, invokable methods or properties of its own.
    QCOMPARE(meta->methodCount(), QObject::staticMetaObject.methodCount());
    QCOMPARE(meta->propertyCount(), QObject::staticMetaObject.propertyCount());
    QCOMPARE(meta->enumeratorCount(), 0);
    QCOMPARE(meta->classInfoCount(), 0);
    QCOMPARE(meta->constructorCount(), 0);
    plugin.api->Release();
}

void TestUiLifecycle::throwingHostObject()
{
    LoadedPlugin plugin;
    FakeHost::TarnManager main("main");
    // Makes a getter throw partway through the 45 calls, so that the construction is cut off after
    // it has begun.
    main.throwAt = 39;
    plugin.api->AddResourceManager(&main);
    plugin.api->CreateUI();
    IAbstractUI *ui = plugin.api->GetUI();

    // The host's exception has to pass through GetWidget unchanged in type. The FindWidget check
    // after it shows that no half-built widget was kept.
    QVERIFY_EXCEPTION_THROWN(ui->GetWidget(), FakeHost::HostError);
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), static_cast<IAbstractWidget *>(nullptr));

    main.throwAt = -1;
    // Cleared so that the comparison below sees only the retry. The list must equal the whole fill
    // order, so the second attempt starts from the first getter and does not resume where the
    // first one stopped.
    main.getterCalls.clear();
    IAbstractWidget *widget = ui->GetWidget();
    QVERIFY(widget);
    QCOMPARE(main.getterCalls, FakeHost::fillOrder());
    QCOMPARE(ui->FindWidget("AlarmManagerUI"), widget);
    plugin.api->Release();
}

// The title is looked up in the context "QObject" and the description in the widget's class
// context. A translation filed under the other context is ignored and the source text appears, as
// the rows "title under widget" and "description under QObject" show.
void TestUiLifecycle::translations_data()
{
    QTest::addColumn<QString>("qm");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("both texts under both contexts")
        << "both_contexts" << "Title under QObject" << "Description under widget";
    QTest::newRow("title under QObject") << "title_qobject" << "Title under QObject" << "alarm cfg details";
    QTest::newRow("title under widget") << "title_widget" << "Event Config" << "alarm cfg details";
    QTest::newRow("description under widget")
        << "description_widget" << "Event Config" << "Description under widget";
    QTest::newRow("description under QObject") << "description_qobject" << "Event Config" << "alarm cfg details";
    // The lookups pass no disambiguation and no count, yet these entries apply: lrelease
    // keeps no disambiguation in a .qm file by default, and Qt answers a lookup without
    // a count with a plural entry's first form. Translators must know both.
    QTest::newRow("title with a disambiguation")
        << "title_disambiguated" << "Title with a disambiguation" << "alarm cfg details";
    QTest::newRow("description as a plural form")
        << "description_plural" << "Event Config" << "Description in the singular";
}

void TestUiLifecycle::translations()
{
    QFETCH(QString, qm);
    QFETCH(QString, title);
    QFETCH(QString, description);

    LoadedPlugin plugin;
    plugin.api->CreateUI();
    IAbstractWidget *widget = plugin.api->GetUI()->GetWidget();

    QTranslator translator;
    // The column holds only the base name: load() adds the .qm suffix itself, so "title_qobject"
    // finds title_qobject.qm.
    QVERIFY(translator.load(qm, QString::fromUtf8(TEST_QM_DIR)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(widget->GetTitle(), title);
    QCOMPARE(widget->GetDescription(), description);

    QVERIFY(QCoreApplication::removeTranslator(&translator));
    // Back to the source texts on the same widget, so the translation is looked up on each call
    // and not stored.
    QCOMPARE(widget->GetTitle(), QString("Event Config"));
    QCOMPARE(widget->GetDescription(), QString("alarm cfg details"));
    plugin.api->Release();
}

void TestUiLifecycle::translatorInstalledLater()
{
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    IAbstractWidget *widget = plugin.api->GetUI()->GetWidget();
    // Asking for the title before any translator exists shows that this first answer is not kept
    // for later calls.
    QCOMPARE(widget->GetTitle(), QString("Event Config"));

    QTranslator translator;
    QVERIFY(translator.load("both_contexts", QString::fromUtf8(TEST_QM_DIR)));
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(widget->GetTitle(), QString("Title under QObject"));
    QCOMPARE(widget->GetDescription(), QString("Description under widget"));
    QCoreApplication::removeTranslator(&translator);
    plugin.api->Release();
}

void TestUiLifecycle::shippedTranslation()
{
    // The German translation built beside the module, as a host loads it.
    LoadedPlugin plugin;
    plugin.api->CreateUI();
    IAbstractWidget *widget = plugin.api->GetUI()->GetWidget();

    QTranslator translator;
    // The file name is put together from the base name, the prefix "_" and the locale. Qt tries
    // AlarmManagerUI_de_DE.qm and falls back to shorter names such as AlarmManagerUI_de.qm.
    QVERIFY(translator.load(QLocale(QLocale::German, QLocale::Germany), "AlarmManagerUI", "_",
                            QString::fromUtf8(SHIPPED_QM_DIR)));
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(widget->GetTitle(), QString("Ereigniskonfiguration"));
    QCOMPARE(widget->GetDescription(), QString("Details der Alarmkonfiguration"));
    QCoreApplication::removeTranslator(&translator);
    plugin.api->Release();
}

void TestUiLifecycle::shippedTranslationSources()
{
    const QDir dir(QString::fromUtf8(SHIPPED_TS_DIR));
    const QStringList files = dir.entryList({"*.ts"}, QDir::Files);
    // Without this check a wrong or empty directory would pass, as the loop would have nothing to
    // look at.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const QMap<QString, QString> messages = readTs(dir.filePath(file));
        // Exactly the two texts the widget looks up: a leftover message fails here as well as a
        // missing one.
        QVERIFY2(messages.size() == 2, qPrintable(file));
        // value() gives an empty string for an unknown key, so this catches both a message under
        // the wrong context and one left untranslated.
        QVERIFY2(!messages.value("QObject/Event Config").isEmpty(), qPrintable(file));
        QVERIFY2(!messages.value("AlarmManagerUI::CAlarmManagerWidget/alarm cfg details").isEmpty(),
                 qPrintable(file));
    }
}

// Creates a QCoreApplication, which installing translators needs, but no GUI application, so the
// test runs without a display.
QTEST_GUILESS_MAIN(TestUiLifecycle)
#include "tst_ui_lifecycle.moc"

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "random_host_driver.h"

#include "expected_entry.h"

#include "fake_host.h"
#include <LumoPluginContract/plugin_api.h>

#include <QPluginLoader>

#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using namespace LumoPluginAPI;

namespace {

// Plays random calls against the plug-in and keeps a small model of it beside them; the first
// answer, pointer or callback count that differs from the model ends the run. Session draws a
// step, notes it in the trail, calls the plug-in and compares the result with Model. HostObject
// holds what the model knows of a fake, so predictFill works without calling the fake. Widget and
// descriptor steps fall back to simpler ones until a UI object and a widget exist. Release ends
// the registry for good, and only a new plug-in object starts the model afresh.
const char *const names[] = {"TarnPluginManager", "DeviceFunction", "Other", "",
                             "tarnpluginmanager", "TarnPluginManager ", "AlarmManagerUI"};
const char *const widgetNames[] = {"AlarmManagerUI", "alarmmanagerui", "AlarmManagerUI ", "",
                                   "CAlarmManagerWidget", "TarnPluginManager"};

// What the model knows of one host object it handed over.
struct HostObject
{
    FakeHost::Manager *manager = nullptr; // null for the null pointer
    IAbstractResourceManager *pointer = nullptr;
    FakeHost::TarnManager *tarn = nullptr; // set when it really is a main manager
    std::string name;
    bool throwsOnName = false;
    int throwAt = -1;
};

// The plug-in as the model sees it.
struct Model
{
    // False from Release on: registrations must then be refused and CreateUI must build nothing.
    bool registryAlive = true;
    std::vector<const HostObject *> registry;
    bool uiExists = false;
    bool widgetExists = false;
    IAbstractUI *ui = nullptr;
    IAbstractWidget *widget = nullptr;
};

class Session
{
public:
    Session(QPluginLoader &loader, ByteSource &source) : m_loader(loader), m_source(source) {}

    // Stops at the step limit, when the source has no choices left, or at the first mismatch. The
    // failing step is counted: a mismatch in the third step gives steps 3.
    RandomHostDriver::Outcome run(int maxSteps)
    {
        RandomHostDriver::Outcome outcome;
        if (!attach()) {
            outcome.failure = "the module gave no client-UI plug-in object";
            return outcome;
        }
        for (; outcome.steps < maxSteps && !m_source.exhausted() && m_failure.empty(); ++outcome.steps)
            step();
        // End within the contract: the host releases, then lets the object go, so the
        // next sequence starts on a fresh one.
        if (m_failure.empty())
            release();
        // Deletes the plug-in object before the session's fakes go, so it cannot be left holding
        // pointers to them. After a failed replacement m_root may be null, which delete accepts.
        delete m_root;
        outcome.failure = m_failure;
        if (!m_failure.empty())
            outcome.failure += "\nlast actions:" + m_trail;
        return outcome;
    }

private:
    bool attach()
    {
        // instance() gives the same root object until that is deleted, and then makes a new one,
        // which replacePlugin relies on.
        m_root = m_loader.instance();
        m_api = qobject_cast<IClientUIPluginAPI *>(m_root);
        m_model = Model();
        return m_api != nullptr;
    }

    void fail(const std::string &what)
    {
        if (m_failure.empty())
            m_failure = what;
    }

    void note(const std::string &action)
    {
        m_trail += "\n  " + action;
        // Keeps the last 4000 characters, so a long run reports the actions nearest the failure;
        // the cut may fall inside a line.
        if (m_trail.size() > 4000)
            m_trail.erase(0, m_trail.size() - 4000);
    }

    void step()
    {
        switch (m_source.next(16)) {
        case 0: case 1: case 2: addNewManager(); break;
        case 3: addRepeatedManager(); break;
        case 4: createUi(); break;
        case 5: getUi(); break;
        case 6: case 7: getWidget(); break;
        case 8: findWidget(); break;
        case 9: readDescriptors(); break;
        case 10: identity(); break;
        case 11: instanceAgain(); break;
        // The second draw makes Release rarer: 1 in 16 times 1 in 3 is 1 in 48 steps with an even
        // source. After a Release the other steps have little to work on until the plug-in object
        // is replaced.
        case 12: if (m_source.next(3) == 0) release(); break;
        case 13: if (m_source.next(4) == 0) replacePlugin(); break;
        case 14: addNull(); break;
        default: getWidget(); break;
        }
    }

    // Makes one fake and the model's record of it. Of six draws two give a main manager, one the
    // same class under another name, one a device manager and two a plain manager, whose name may
    // still be TarnPluginManager. The fake goes to m_fakes and the record to m_objects; the
    // record's raw pointers rest on that.
    const HostObject *makeObject()
    {
        auto object = std::make_unique<HostObject>();
        const std::string id = "m" + std::to_string(m_objects.size());
        switch (m_source.next(6)) {
        case 0: case 1: {
            // A main manager, sometimes with a getter that fails.
            auto tarn = std::make_unique<FakeHost::TarnManager>(id);
            if (m_source.next(4) == 0)
                tarn->throwAt = FakeHost::fillOrder()[m_source.next(45)];
            object->tarn = tarn.get();
            object->name = "TarnPluginManager";
            object->throwAt = tarn->throwAt;
            object->manager = tarn.get();
            m_fakes.push_back(std::move(tarn));
            break;
        }
        case 2: {
            // Main-manager class under another name.
            auto tarn = std::make_unique<FakeHost::TarnManager>(id, nullptr, "TarnPluginManager2");
            object->tarn = tarn.get();
            object->name = "TarnPluginManager2";
            object->manager = tarn.get();
            m_fakes.push_back(std::move(tarn));
            break;
        }
        case 3: {
            auto device = std::make_unique<FakeHost::DeviceFunctionManager>(id);
            object->name = "DeviceFunction";
            object->manager = device.get();
            m_fakes.push_back(std::move(device));
            break;
        }
        default: {
            // A plain manager, often an impostor of a name it does not live up to.
            object->name = names[m_source.next(sizeof names / sizeof *names)];
            auto plain = std::make_unique<FakeHost::Manager>(id, object->name);
            plain->throwOnName = m_source.next(5) == 0;
            object->throwsOnName = plain->throwOnName;
            object->manager = plain.get();
            m_fakes.push_back(std::move(plain));
            break;
        }
        }
        object->pointer = object->manager;
        m_objects.push_back(std::move(object));
        return m_objects.back().get();
    }

    void add(const HostObject *object)
    {
        bool expected = false;
        if (m_model.registryAlive) {
            // The plug-in is expected to take a pointer once and to answer false for one already
            // listed. The rule covers null as well: the first null is taken, the second refused.
            expected = true;
            for (const HostObject *listed : m_model.registry)
                expected = expected && listed->pointer != object->pointer;
            if (expected)
                m_model.registry.push_back(object);
        }
        const bool answer = m_api->AddResourceManager(object->pointer);
        if (answer != expected)
            fail("AddResourceManager answered " + std::to_string(answer));
    }

    void addNewManager()
    {
        const HostObject *object = makeObject();
        note("add new " + object->name + (object->tarn ? " (main class)" : "")
             + (object->throwsOnName ? " (GetName throws)" : "")
             + (object->throwAt >= 0 ? " (getter " + std::to_string(object->throwAt) + " throws)" : ""));
        add(object);
    }

    void addRepeatedManager()
    {
        if (m_objects.empty())
            return addNewManager();
        const HostObject *object = m_objects[m_source.next(std::uint32_t(m_objects.size()))].get();
        note("add again " + (object->manager ? object->manager->id() : std::string("null")));
        add(object);
    }

    void addNull()
    {
        if (!m_null) {
            m_objects.push_back(std::make_unique<HostObject>());
            m_null = m_objects.back().get();
        }
        note("add null");
        add(m_null);
    }

    void createUi()
    {
        note("CreateUI");
        m_api->CreateUI();
        // Only the first CreateUI on a live registry builds a UI object. A later one must leave
        // the same object in place, and one after Release must leave GetUI null; the comparison
        // below covers both.
        if (!m_model.uiExists && m_model.registryAlive) {
            m_model.uiExists = true;
            m_model.ui = m_api->GetUI();
            if (!m_model.ui)
                fail("CreateUI built no UI object");
        }
        if (m_api->GetUI() != m_model.ui)
            fail("GetUI changed or appeared after CreateUI");
    }

    void getUi()
    {
        note("GetUI");
        if (m_api->GetUI() != (m_model.uiExists ? m_model.ui : nullptr))
            fail("GetUI gave another object than the model's");
    }

    // What the 45 lookups of a fill do to the host's objects, and whether one throws.
    struct FillPrediction
    {
        bool throws = false;
        std::map<const FakeHost::Manager *, int> nameCalls;
        const HostObject *main = nullptr;
        std::vector<int> getterCalls;
    };

    // Works out a fill by walking the registry afresh for each position, in registration order up
    // to the first manager named TarnPluginManager. With Other listed before a main manager and no
    // throw, each is asked its name 45 times; with the main manager first, Other is not asked at
    // all. The first throw ends the fill, so the counts up to it are the whole prediction.
    FillPrediction predictFill() const
    {
        FillPrediction prediction;
        for (int position : FakeHost::fillOrder()) {
            const HostObject *match = nullptr;
            for (const HostObject *listed : m_model.registry) {
                if (!listed->manager)
                    continue;
                ++prediction.nameCalls[listed->manager];
                if (listed->throwsOnName) {
                    prediction.throws = true;
                    return prediction;
                }
                if (listed->name == "TarnPluginManager") {
                    match = listed;
                    break;
                }
            }
            // The first manager of that name decides: if it is not of the main class, the position
            // gets no getter call, even with a genuine manager further on in the registry.
            if (!match || !match->tarn)
                continue;
            prediction.main = match;
            prediction.getterCalls.push_back(position);
            if (match->throwAt == position) {
                prediction.throws = true;
                return prediction;
            }
        }
        return prediction;
    }

    // Compares the outcome of GetWidget and the callbacks it caused with predictFill. The model
    // marks the widget as existing only after a call that did not throw, so after a throwing fill
    // the next call is predicted as a fill from the start again.
    void getWidget()
    {
        if (!m_model.uiExists)
            return getUi();
        note("GetWidget");
        // The fakes' counters run on for the whole session, so this call's share is found by
        // taking off the counts from before it.
        std::map<const FakeHost::Manager *, int> namesBefore;
        std::map<const FakeHost::TarnManager *, std::size_t> gettersBefore;
        for (const auto &object : m_objects) {
            if (object->manager)
                namesBefore[object->manager] = object->manager->nameCalls;
            if (object->tarn)
                gettersBefore[object->tarn] = object->tarn->getterCalls.size();
        }

        FillPrediction prediction;
        if (!m_model.widgetExists)
            prediction = predictFill();

        IAbstractWidget *widget = nullptr;
        bool threw = false;
        try {
            widget = m_model.ui->GetWidget();
        } catch (const FakeHost::HostError &) {
            threw = true;
        } catch (...) {
            return fail("GetWidget threw something the host never threw");
        }
        if (threw != prediction.throws)
            return fail(threw ? "GetWidget threw unexpectedly" : "GetWidget did not pass the host's exception on");
        if (!threw) {
            if (!widget)
                return fail("GetWidget gave null");
            if (m_model.widgetExists && widget != m_model.widget)
                return fail("GetWidget gave another widget");
            m_model.widgetExists = true;
            m_model.widget = widget;
        }

        for (const auto &object : m_objects) {
            if (object->manager) {
                const int calls = object->manager->nameCalls - namesBefore[object->manager];
                // operator[] gives 0 for a manager that the prediction does not mention, so an
                // unexpected call to it is caught as well.
                if (calls != prediction.nameCalls[object->manager])
                    return fail("GetName of " + object->manager->id() + " called " + std::to_string(calls)
                                + " times, model says " + std::to_string(prediction.nameCalls[object->manager]));
            }
            if (object->tarn) {
                const std::vector<int> &all = object->tarn->getterCalls;
                const std::vector<int> made(all.begin() + std::ptrdiff_t(gettersBefore[object->tarn]), all.end());
                const std::vector<int> expected = prediction.main == object.get() ? prediction.getterCalls
                                                                                  : std::vector<int>();
                if (made != expected)
                    return fail("getters of " + object->tarn->id() + " called otherwise than the model says");
            }
        }
    }

    void findWidget()
    {
        if (!m_model.uiExists)
            return getUi();
        const std::string name = widgetNames[m_source.next(sizeof widgetNames / sizeof *widgetNames)];
        note("FindWidget \"" + name + "\"");
        // FindWidget must not build the widget: before the first successful GetWidget even the
        // right name gives null, and later the name must match exactly, so a trailing space or
        // lower case gives null.
        IAbstractWidget *expected = m_model.widgetExists && name == "AlarmManagerUI" ? m_model.widget : nullptr;
        if (m_model.ui->FindWidget(name) != expected)
            fail("FindWidget answered otherwise than the model");
    }

    void readDescriptors()
    {
        if (!m_model.widgetExists)
            return findWidget();
        note("descriptors");
        IAbstractWidget *widget = m_model.widget;
        const bool match = ExpectedEntry::difference(LumoPluginHost::readEntry(widget)).isEmpty();
        if (!match)
            fail("a descriptor value differs");
    }

    void identity()
    {
        note("identity");
        if (m_api->GetPluginName() != "AlarmManagerUI" || m_api->GetRightName() != "Default Right"
            || !m_api->HostHookA() || !m_api->HostHookB())
            fail("identity answers differ");
        m_api->HostHookC();
    }

    void instanceAgain()
    {
        note("instance again");
        if (m_loader.instance() != m_root)
            fail("a second instance call gave another object");
    }

    void release()
    {
        note("Release");
        m_api->Release();
        m_model.registryAlive = false;
        m_model.registry.clear();
        m_model.uiExists = false;
        m_model.widgetExists = false;
        m_model.ui = nullptr;
        m_model.widget = nullptr;
        if (m_api->GetUI())
            fail("GetUI not null after Release");
    }

    void replacePlugin()
    {
        release();
        note("delete the plug-in object, ask for a new one");
        delete m_root;
        if (!attach())
            return fail("no new plug-in object after deleting the old one");
        if (m_api->GetUI())
            fail("a new plug-in object came with a UI object");
    }

    QPluginLoader &m_loader;
    ByteSource &m_source;
    QObject *m_root = nullptr;
    IClientUIPluginAPI *m_api = nullptr;
    Model m_model;
    // Entries are added but not removed during a session, so the raw pointers in the model stay
    // valid and no new fake takes an old one's address.
    std::deque<std::unique_ptr<FakeHost::Manager>> m_fakes;
    std::deque<std::unique_ptr<HostObject>> m_objects;
    const HostObject *m_null = nullptr;
    std::string m_failure;
    std::string m_trail;
};

} // namespace

RandomHostDriver::RandomHostDriver(QPluginLoader &loader)
    : m_loader(loader)
{
}

// Each play starts a new Session, so model, fakes and trail begin empty; the loader is the one
// thing carried over.
RandomHostDriver::Outcome RandomHostDriver::play(ByteSource &source, int maxSteps)
{
    Session session(m_loader, source);
    return session.run(maxSteps);
}

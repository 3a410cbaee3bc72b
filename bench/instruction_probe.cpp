// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Runs one scenario once to warm up, then a given number of times with callgrind's
// instrumentation on, for instruction counts of the repeats alone: run it under
// `valgrind --tool=callgrind --instr-atstart=no`, and the count over the repeats is the
// cost of one, without the program's own start (fontconfig, plug-in search paths) and end.
// Usage: instruction_probe SCENARIO REPEATS [ARGUMENT]
//   load FILE            load, instance, convert and unload the plug-in FILE
//   sequence-module      the host's whole sequence on the module
//   sequence-baseline    the least work that the sequence can do
//   fill MANAGERS        one fill with MANAGERS managers before the main one
//   fill-bare MANAGERS   the same with a bare loop
//   register MANAGERS    MANAGERS registrations into a fresh registry
//   load-all DIR         the bare loop of a host over every plug-in file in DIR: load,
//                        instance, convert, unload (for the inspection benchmark's wall
//                        time: no warm-up, nothing counted apart)

#include "bare_fill.h"
#include "bench_host.h"

#include <LumoPluginContract/manager_table.h>
#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace LumoPluginAPI;

namespace {

volatile std::uintptr_t sink;

// body once, then repeats times counted: the first run sets up what a process does once
// (Qt's plug-in cache, the loader's first look at a path), and every counted run is alike.
template <typename Body>
void counted(int repeats, Body body)
{
    body();
    CALLGRIND_START_INSTRUMENTATION;
    for (int repeat = 0; repeat < repeats; ++repeat)
        body();
    CALLGRIND_STOP_INSTRUMENTATION;
}

void loadUnload(const char *file, int repeats)
{
    counted(repeats, [file] { sink = Bench::loadConvertUnload(file); });
}

void sequence(int repeats)
{
    QPluginLoader loader(QString::fromUtf8(PLUGIN_FILE));
    loader.load();
    Bench::HostManagers managers(1);
    counted(repeats, [&] { sink = Bench::hostSequence(loader, managers); });
    loader.unload();
}

void sequenceBaseline(int repeats)
{
    Bench::HostManagers managers(1);
    const std::string &name = Bench::mainManagerName();
    ManagerTable table;
    counted(repeats, [&] {
        Bench::bareFill(managers.list, name, table);
        sink = Bench::makeEntryValues();
    });
}

void fill(int repeats, int fillers, bool bare)
{
    Bench::HostManagers managers(fillers);
    const ResourceManagerRegistry registry = managers.registry();
    const std::string &name = Bench::mainManagerName();
    ManagerTable table;
    counted(repeats, [&] {
        if (bare)
            Bench::bareFill(managers.list, name, table);
        else
            registry.FillManagerTable(&table);
        sink = reinterpret_cast<std::uintptr_t>(table.entry13);
    });
}

// Registering managers one by one into a fresh registry, each checked against those before it.
void registration(int repeats, int managers)
{
    std::vector<std::unique_ptr<Bench::Manager>> owned;
    for (int index = 0; index < managers; ++index)
        owned.push_back(std::make_unique<Bench::Manager>(Bench::fillerName(index)));
    counted(repeats, [&] {
        ResourceManagerRegistry registry;
        for (const auto &manager : owned)
            sink = registry.AddUnique(manager.get());
    });
}

void loadAll(int repeats, const char *folder)
{
    const QDir dir(QString::fromUtf8(folder));
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (const QString &name : dir.entryList({QStringLiteral("*.so")}, QDir::Files))
            sink = Bench::loadConvertUnload(QFile::encodeName(dir.filePath(name)).constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: instruction_probe SCENARIO REPEATS [ARGUMENT]\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const char *scenario = argv[1];
    const int repeats = std::atoi(argv[2]);
    const char *argument = argc > 3 ? argv[3] : "";
    const int managers = argc > 3 ? std::atoi(argument) : 8;
    if (std::strcmp(scenario, "load") == 0 && argc > 3)
        loadUnload(argument, repeats);
    else if (std::strcmp(scenario, "sequence-module") == 0)
        sequence(repeats);
    else if (std::strcmp(scenario, "sequence-baseline") == 0)
        sequenceBaseline(repeats);
    else if (std::strcmp(scenario, "fill") == 0)
        fill(repeats, managers, false);
    else if (std::strcmp(scenario, "fill-bare") == 0)
        fill(repeats, managers, true);
    else if (std::strcmp(scenario, "register") == 0 && managers >= 1)
        registration(repeats, managers);
    else if (std::strcmp(scenario, "load-all") == 0 && argc > 3)
        loadAll(repeats, argument);
    else
        return 2;
    return 0;
}

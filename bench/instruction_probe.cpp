// Repeats one scenario a given number of times, for instruction counts under callgrind:
// the difference between two counts, divided by the difference in repeats, is the cost
// of one repeat without the program's own start and end.
// Usage: instruction_probe SCENARIO REPEATS [MANAGERS]
//   scenarios: load-module load-empty load-empty-core sequence-module sequence-baseline fill fill-bare

#include "bare_fill.h"
#include "bench_host.h"

#include "manager_table.h"
#include "plugin_api.h"
#include "resource_manager_registry.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace LumoPluginAPI;

namespace {

volatile std::uintptr_t sink;

void loadUnload(const char *file, int repeats)
{
    for (int repeat = 0; repeat < repeats; ++repeat)
        sink = Bench::loadConvertUnload(file);
}

void sequence(int repeats)
{
    QPluginLoader loader(QString::fromUtf8(PLUGIN_FILE));
    loader.load();
    Bench::HostManagers managers(1);
    for (int repeat = 0; repeat < repeats; ++repeat)
        sink = Bench::hostSequence(loader, managers);
    loader.unload();
}

void sequenceBaseline(int repeats)
{
    Bench::HostManagers managers(1);
    const std::string &name = Bench::mainManagerName();
    ManagerTable table;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        Bench::bareFill(managers.list, name, table);
        sink = Bench::makeEntryValues();
    }
}

void fill(int repeats, int fillers, bool bare)
{
    Bench::HostManagers managers(fillers);
    const ResourceManagerRegistry registry = managers.registry();
    const std::string &name = Bench::mainManagerName();
    ManagerTable table;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        if (bare)
            Bench::bareFill(managers.list, name, table);
        else
            registry.FillManagerTable(&table);
        sink = reinterpret_cast<std::uintptr_t>(table.entry13);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: instruction_probe SCENARIO REPEATS [MANAGERS]\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const char *scenario = argv[1];
    const int repeats = std::atoi(argv[2]);
    const int managers = argc > 3 ? std::atoi(argv[3]) : 8;
    if (std::strcmp(scenario, "load-module") == 0)
        loadUnload(PLUGIN_FILE, repeats);
    else if (std::strcmp(scenario, "load-empty") == 0)
        loadUnload(EMPTY_PLUGIN_FILE, repeats);
    else if (std::strcmp(scenario, "load-empty-core") == 0)
        loadUnload(EMPTY_CORE_PLUGIN_FILE, repeats);
    else if (std::strcmp(scenario, "sequence-module") == 0)
        sequence(repeats);
    else if (std::strcmp(scenario, "sequence-baseline") == 0)
        sequenceBaseline(repeats);
    else if (std::strcmp(scenario, "fill") == 0)
        fill(repeats, managers, false);
    else if (std::strcmp(scenario, "fill-bare") == 0)
        fill(repeats, managers, true);
    else
        return 2;
    return 0;
}

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What the module costs its host, side by side with a baseline measured in the same run.
// Usage: bench_plugin [--report=FILE.md] [--module=FILE] [--empty=FILE] [Google Benchmark flags]

#include "bare_fill.h"
#include "bench_host.h"
#include "counting_allocator.h"

#include <LumoPluginContract/manager_table.h>
#include <LumoPluginContract/plugin_api.h>
#include <LumoPluginContract/resource_manager_registry.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPluginLoader>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

using namespace LumoPluginAPI;

namespace {

// The files that the load benchmarks load; scripts/bench.sh passes copies at paths of
// equal length, so that the loader's path handling costs both the same.
std::string moduleFile = PLUGIN_FILE;
std::string emptyFile = EMPTY_PLUGIN_FILE;
// Numbers of fillers placed before the main manager. main registers by this list and writeReport
// builds its row names from it, so the two stay in step. The allocation table reads "fill/8" by
// name and needs the 8 kept.
const int managerCounts[] = {1, 8, 64, 512};

// Takes the count read before the loop and reports the difference per iteration: 45000 more
// allocations over 1000 iterations give 45. Call it straight after the loop, as teardown would
// otherwise be counted too.
void countAllocations(benchmark::State &state, std::size_t before)
{
    state.counters["allocs"] =
        benchmark::Counter(double(Bench::allocations() - before), benchmark::Counter::kAvgIterations);
}

// Times the whole cycle, including making the loader. The file comes as a pointer to one of the
// globals above, which main has set from the options by then.
void loadUnload(benchmark::State &state, const std::string *file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::loadConvertUnload(file->c_str()));
}

void hostSequence(benchmark::State &state)
{
    QPluginLoader loader(QString::fromStdString(moduleFile));
    // Loaded ahead of the loop, so that no iteration pays for the load. Each iteration deletes the
    // root object, and the next call of instance() makes a new one.
    loader.load();
    // One filler puts the main manager second in the list; the baseline uses the same number so
    // that both fills scan equally far.
    Bench::HostManagers managers(1);
    const std::size_t before = Bench::allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::hostSequence(loader, managers));
    countAllocations(state, before);
    loader.unload();
}

// The values the sequence must produce, made directly, and the fill it must make.
void hostSequenceBaseline(benchmark::State &state)
{
    Bench::HostManagers managers(1);
    // Fetched before the count is read: the name's 17 characters may need an allocation of their
    // own when the static string is first made.
    const std::string &name = Bench::mainManagerName();
    ManagerTable table;
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        Bench::bareFill(managers.list, name, table);
        benchmark::DoNotOptimize(Bench::makeEntryValues());
    }
    countAllocations(state, before);
}

void descriptorReads(benchmark::State &state)
{
    QPluginLoader loader(QString::fromStdString(moduleFile));
    auto *api = qobject_cast<IClientUIPluginAPI *>(loader.instance());
    // GetUI answers null until CreateUI has run. No managers are added, so the fill within
    // GetWidget finds no main manager; it happens once, outside the timed loop.
    api->CreateUI();
    IAbstractWidget *widget = api->GetUI()->GetWidget();
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Bench::readEntry(widget));
    }
    // Counted before Release, which deletes the widget and so ends the use of its pointer.
    countAllocations(state, before);
    // Must come before unload: the plug-in's destructor leaves the registry and the UI object to
    // Release.
    api->Release();
    loader.unload();
}

// Makes the values without any call through the plug-in. Its allocation count becomes the share
// that the report puts down to the values themselves.
void descriptorValues(benchmark::State &state)
{
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Bench::makeEntryValues());
    }
    countAllocations(state, before);
}

void fill(benchmark::State &state, int fillers)
{
    Bench::HostManagers managers(fillers);
    // Built outside the loop, so adding the managers is not timed. The managers are declared first
    // and therefore outlive the registry that points to them.
    const ResourceManagerRegistry registry = managers.registry();
    ManagerTable table;
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        registry.FillManagerTable(&table);
        // Makes the compiler assume that memory is read here, so the stores into the table cannot
        // be dropped as unused.
        benchmark::ClobberMemory();
    }
    countAllocations(state, before);
}

void fillBare(benchmark::State &state, int fillers)
{
    Bench::HostManagers managers(fillers);
    const std::string &name = Bench::mainManagerName();
    ManagerTable table;
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        // Scans the list that the registry in fill is built from, in the same order.
        Bench::bareFill(managers.list, name, table);
        benchmark::ClobberMemory();
    }
    countAllocations(state, before);
}

void find(benchmark::State &state, int fillers)
{
    Bench::HostManagers managers(fillers);
    const ResourceManagerRegistry registry = managers.registry();
    const std::string &name = Bench::mainManagerName();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.FindByName(name));
}

// With 512 fillers, one iteration asks 513 names: the fillers' and then the main manager's.
void findBare(benchmark::State &state, int fillers)
{
    Bench::HostManagers managers(fillers);
    const std::string &name = Bench::mainManagerName();
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::bareFind(managers.list, name));
}

// Keeps each run's time per iteration and its allocation counter for the report.
class ReportCollector : public benchmark::ConsoleReporter
{
public:
    // The median over the repetitions, with the lowest and highest repetition beside it.
    struct Figure
    {
        double nanoseconds = 0;
        double lowest = 0;
        double highest = 0;
        // Stays at -1 for a run without the "allocs" counter, such as the load and find
        // benchmarks, so that it differs from a true count of 0.
        double allocations = -1;
    };

    // Keeps aggregates and skips single repetitions. The library computes aggregates from two
    // repetitions up, so a run without repetitions leaves figures empty.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate)
                continue;
            // The run name carries no aggregate suffix, so median, min and max of a benchmark meet
            // in one Figure, whatever order they come in.
            Figure &figure = figures[run.run_name.str()];
            // The adjusted time is per iteration in the run's own unit; 2.5 microseconds become
            // 2.5 * 1e3 = 2500 ns.
            const double nanoseconds = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            if (run.aggregate_name == "median") {
                figure.nanoseconds = nanoseconds;
                const auto allocs = run.counters.find("allocs");
                if (allocs != run.counters.end())
                    figure.allocations = allocs->second.value;
            } else if (run.aggregate_name == "min") {
                figure.lowest = nanoseconds;
            } else if (run.aggregate_name == "max") {
                figure.highest = nanoseconds;
            }
        }
        // Hands the runs on, so the usual console table still appears.
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Figure> figures;

private:
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        // Nanoseconds need no scaling.
        default: return 1;
        }
    }
};

// Looks figures up by the names that main registers, so a renamed benchmark must be renamed here
// too.
void writeReport(const std::string &path, const ReportCollector &collector)
{
    auto figure = [&](const std::string &name) {
        const auto found = collector.figures.find(name);
        // A benchmark that did not run, say because a filter left it out, gives a default Figure:
        // times of 0 and allocations of -1.
        return found == collector.figures.end() ? ReportCollector::Figure() : found->second;
    };
    std::ofstream out(path);
    // Shared by all rows below; each one is written out before the next overwrites it. snprintf
    // cuts a longer row short rather than overrun the buffer.
    char line[512];
    out << "### Wall time (Google Benchmark, this machine)\n\n"
        << "Medians over the repetitions, with the lowest and the highest repetition in brackets:\n"
        << "wall time varies from run to run, so read the ratios together with the spread.\n\n"
        << "| Figure | Module | Baseline | Ratio of medians |\n|---|---:|---:|---:|\n";
    auto cell = [&](const ReportCollector::Figure &f) {
        char text[96];
        std::snprintf(text, sizeof text, "%.0f ns (%.0f to %.0f)", f.nanoseconds, f.lowest, f.highest);
        // Returned as a string of its own, because row needs two cells at the same time.
        return std::string(text);
    };
    auto row = [&](const std::string &label, const std::string &module, const std::string &baseline) {
        const ReportCollector::Figure a = figure(module), b = figure(baseline);
        // Medians of 3000 and 2000 ns give 1.50. A baseline of 0, as for a benchmark that did not
        // run, gives 0.00 instead of a division by zero.
        std::snprintf(line, sizeof line, "| %s | %s | %s | %.2f |\n", label.c_str(), cell(a).c_str(),
                      cell(b).c_str(), b.nanoseconds > 0 ? a.nanoseconds / b.nanoseconds : 0.0);
        out << line;
    };
    row("Load, instance, convert, unload (baseline: empty plug-in, the module's metadata)", "load/module",
        "load/empty");
    row("Host sequence (baseline: the fill's least work and the 13 values)", "sequence/module", "sequence/baseline");
    row("13 descriptor reads (baseline: the 13 values made directly)", "reads/module", "reads/baseline");
    for (int count : managerCounts) {
        const std::string n = std::to_string(count);
        row("FillManagerTable, " + n + " managers before the main one (baseline: bare loop)", "fill/" + n,
            "fill_bare/" + n);
    }
    for (int count : managerCounts) {
        const std::string n = std::to_string(count);
        row("FindByName, " + n + " managers before the main one (baseline: bare loop)", "find/" + n,
            "find_bare/" + n);
    }

    const double fillAllocations = figure("fill/8").allocations;
    const double readAllocations = figure("reads/module").allocations;
    const double valueAllocations = figure("reads/baseline").allocations;
    out << "\n### Heap allocations (counted malloc family, whole process)\n\n"
        << "| Figure | Allocations | Of which the host's names or the values | Beyond |\n|---|---:|---:|---:|\n";
    // The main manager's name does not fit the short-string buffer: one allocation per
    // lookup that reaches it, 45 per fill, made by the host's GetName.
    std::snprintf(line, sizeof line, "| One fill (8 managers before the main one) | %.0f | 45 | %.0f |\n",
                  fillAllocations, fillAllocations - 45);
    out << line;
    // The last column is what reading through the widget allocates beyond making the same values
    // directly.
    std::snprintf(line, sizeof line, "| 13 descriptor reads | %.0f | %.0f | %.0f |\n", readAllocations,
                  valueAllocations, readAllocations - valueAllocations);
    out << line;
}

} // namespace

int main(int argc, char **argv)
{
    std::string report;
    std::vector<char *> arguments;
    // Takes out this program's own options and passes on the rest, including the program name at
    // index 0, for Qt and the benchmark library to parse.
    for (int index = 0; index < argc; ++index) {
        // Compares just the prefix of 9 characters, so "--report=out.md" leaves "out.md".
        if (std::strncmp(argv[index], "--report=", 9) == 0)
            report = argv[index] + 9;
        else if (std::strncmp(argv[index], "--module=", 9) == 0)
            moduleFile = argv[index] + 9;
        else if (std::strncmp(argv[index], "--empty=", 8) == 0)
            emptyFile = argv[index] + 8;
        else
            arguments.push_back(argv[index]);
    }
    // QCoreApplication keeps a reference to count and uses the argument array, so both are
    // declared before app and must outlive it.
    int count = int(arguments.size());
    QCoreApplication app(count, arguments.data());

    std::vector<benchmark::internal::Benchmark *> registered;
    registered.push_back(benchmark::RegisterBenchmark("load/module", loadUnload, &moduleFile));
    registered.push_back(benchmark::RegisterBenchmark("load/empty", loadUnload, &emptyFile));
    registered.push_back(benchmark::RegisterBenchmark("sequence/module", hostSequence));
    registered.push_back(benchmark::RegisterBenchmark("sequence/baseline", hostSequenceBaseline));
    registered.push_back(benchmark::RegisterBenchmark("reads/module", descriptorReads));
    registered.push_back(benchmark::RegisterBenchmark("reads/baseline", descriptorValues));
    for (int managers : managerCounts) {
        const std::string n = std::to_string(managers);
        registered.push_back(benchmark::RegisterBenchmark(("fill/" + n).c_str(), fill, managers));
        registered.push_back(benchmark::RegisterBenchmark(("fill_bare/" + n).c_str(), fillBare, managers));
        registered.push_back(benchmark::RegisterBenchmark(("find/" + n).c_str(), find, managers));
        registered.push_back(benchmark::RegisterBenchmark(("find_bare/" + n).c_str(), findBare, managers));
    }

    // The names "min" and "max" are the ones that ReportRuns looks for; the library supplies
    // "median" itself.
    for (benchmark::internal::Benchmark *bench : registered) {
        bench->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
        bench->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
    }
    // Reads the library's flags, such as the number of repetitions, and removes them from
    // arguments, so it has to come before the run.
    benchmark::Initialize(&count, arguments.data());
    ReportCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    // The collector is complete once the run has returned. Without --report the results go to the
    // console alone.
    if (!report.empty())
        writeReport(report, collector);
    return 0;
}

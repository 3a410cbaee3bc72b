// What the module costs its host, side by side with a baseline measured in the same run.
// Usage: bench_plugin [--report=FILE.md] [Google Benchmark flags]

#include "bare_fill.h"
#include "bench_host.h"
#include "counting_allocator.h"

#include "manager_table.h"
#include "plugin_api.h"
#include "resource_manager_registry.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPluginLoader>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

using namespace LumoPluginAPI;

namespace {

const char moduleFile[] = PLUGIN_FILE;
const char emptyFile[] = EMPTY_PLUGIN_FILE;
const int managerCounts[] = {1, 8, 64, 512};

void countAllocations(benchmark::State &state, std::size_t before)
{
    state.counters["allocs"] =
        benchmark::Counter(double(Bench::allocations() - before), benchmark::Counter::kAvgIterations);
}

void loadUnload(benchmark::State &state, const char *file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::loadConvertUnload(file));
}

void hostSequence(benchmark::State &state)
{
    QPluginLoader loader(QString::fromUtf8(moduleFile));
    loader.load();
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
    QPluginLoader loader(QString::fromUtf8(moduleFile));
    auto *api = qobject_cast<IClientUIPluginAPI *>(loader.instance());
    api->CreateUI();
    IAbstractWidget *widget = api->GetUI()->GetWidget();
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Bench::readEntry(widget));
    }
    countAllocations(state, before);
    api->Release();
    loader.unload();
}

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
    const ResourceManagerRegistry registry = managers.registry();
    ManagerTable table;
    const std::size_t before = Bench::allocations();
    for (auto _ : state) {
        registry.FillManagerTable(&table);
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

void findBare(benchmark::State &state, int fillers)
{
    Bench::HostManagers managers(fillers);
    const std::string &name = Bench::mainManagerName();
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::bareFind(managers.list, name));
}

// One name comparison: what each manager before the match costs a lookup.
void nameComparison(benchmark::State &state)
{
    Bench::Manager filler(Bench::fillerName(0));
    IAbstractResourceManager *manager = &filler;
    const std::string &name = Bench::mainManagerName();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->GetName() == name);
}

// Keeps each run's time per iteration and its allocation counter for the report.
class ReportCollector : public benchmark::ConsoleReporter
{
public:
    struct Figure
    {
        double nanoseconds = 0;
        double allocations = -1;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
                continue;
            Figure figure;
            figure.nanoseconds = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            const auto allocs = run.counters.find("allocs");
            if (allocs != run.counters.end())
                figure.allocations = allocs->second.value;
            figures[run.run_name.str()] = figure;
        }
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
        default: return 1;
        }
    }
};

void writeReport(const std::string &path, const ReportCollector &collector)
{
    auto figure = [&](const std::string &name) {
        const auto found = collector.figures.find(name);
        return found == collector.figures.end() ? ReportCollector::Figure() : found->second;
    };
    std::ofstream out(path);
    char line[256];
    out << "## Wall time (Google Benchmark, this machine)\n\n"
        << "| Figure | Module | Baseline | Ratio |\n|---|---:|---:|---:|\n";
    auto row = [&](const char *label, const std::string &module, const std::string &baseline) {
        const double a = figure(module).nanoseconds, b = figure(baseline).nanoseconds;
        std::snprintf(line, sizeof line, "| %s | %.0f ns | %.0f ns | %.2f |\n", label, a, b, b > 0 ? a / b : 0.0);
        out << line;
    };
    row("Load, instance, convert, unload (baseline: empty plug-in on Qt Core and Gui)", "load/module", "load/empty");
    row("Host sequence (baseline: the fill's least work and the 13 values)", "sequence/module", "sequence/baseline");
    row("13 descriptor reads (baseline: the 13 values made directly)", "reads/module", "reads/baseline");
    for (int count : managerCounts) {
        const std::string n = std::to_string(count);
        row(("FillManagerTable, " + n + " managers before the main one (baseline: bare loop)").c_str(),
            "fill/" + n, "fill_bare/" + n);
    }
    for (int count : managerCounts) {
        const std::string n = std::to_string(count);
        row(("FindByName, " + n + " managers before the main one (baseline: bare loop)").c_str(),
            "find/" + n, "find_bare/" + n);
    }

    const double compare = figure("compare/one").nanoseconds;
    auto slope = [&](const char *kind, int from, int to, double lookups) {
        const double t1 = figure(std::string(kind) + "/" + std::to_string(from)).nanoseconds;
        const double t2 = figure(std::string(kind) + "/" + std::to_string(to)).nanoseconds;
        return (t2 - t1) / (double(to - from) * lookups);
    };
    out << "\n### Growth with the registry\n\n"
        << "Cost per manager before the main one, per lookup, between two registry sizes, beside\n"
        << "the cost of one name comparison (a `GetName` call and a compare).\n\n"
        << "| Operation | 1 to 8 | 8 to 64 | 64 to 512 | One comparison |\n|---|---:|---:|---:|---:|\n";
    for (const auto &kind : {std::make_pair("fill", 45.0), std::make_pair("find", 1.0)}) {
        std::snprintf(line, sizeof line, "| %s | %.2f ns | %.2f ns | %.2f ns | %.2f ns |\n",
                      kind.first == std::string("fill") ? "FillManagerTable" : "FindByName",
                      slope(kind.first, 1, 8, kind.second), slope(kind.first, 8, 64, kind.second),
                      slope(kind.first, 64, 512, kind.second), compare);
        out << line;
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
    std::snprintf(line, sizeof line, "| 13 descriptor reads | %.0f | %.0f | %.0f |\n", readAllocations,
                  valueAllocations, readAllocations - valueAllocations);
    out << line;
}

} // namespace

int main(int argc, char **argv)
{
    std::string report;
    std::vector<char *> arguments;
    for (int index = 0; index < argc; ++index) {
        if (std::strncmp(argv[index], "--report=", 9) == 0)
            report = argv[index] + 9;
        else
            arguments.push_back(argv[index]);
    }
    int count = int(arguments.size());
    QCoreApplication app(count, arguments.data());

    benchmark::RegisterBenchmark("load/module", loadUnload, moduleFile);
    benchmark::RegisterBenchmark("load/empty", loadUnload, emptyFile);
    benchmark::RegisterBenchmark("sequence/module", hostSequence);
    benchmark::RegisterBenchmark("sequence/baseline", hostSequenceBaseline);
    benchmark::RegisterBenchmark("reads/module", descriptorReads);
    benchmark::RegisterBenchmark("reads/baseline", descriptorValues);
    benchmark::RegisterBenchmark("compare/one", nameComparison);
    for (int managers : managerCounts) {
        const std::string n = std::to_string(managers);
        benchmark::RegisterBenchmark(("fill/" + n).c_str(), fill, managers);
        benchmark::RegisterBenchmark(("fill_bare/" + n).c_str(), fillBare, managers);
        benchmark::RegisterBenchmark(("find/" + n).c_str(), find, managers);
        benchmark::RegisterBenchmark(("find_bare/" + n).c_str(), findBare, managers);
    }

    benchmark::Initialize(&count, arguments.data());
    ReportCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (!report.empty())
        writeReport(report, collector);
    return 0;
}

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// libFuzzer target: the random host's choices come from the fuzzer's bytes.

#include "random_host_driver.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>

namespace {

// Plays one random-host session for each fuzzer input on a driver whose application object and
// plug-in loader are built once and kept for the whole process; a plug-in that cannot be loaded or
// a mismatch with the model aborts.
RandomHostDriver &driver()
{
    static int argc = 1;
    static char name[] = "fuzz_random_host";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QPluginLoader loader(QString::fromUtf8(PLUGIN_FILE));
    static RandomHostDriver instance(loader);
    if (!loader.isLoaded() && !loader.load()) {
        std::fprintf(stderr, "cannot load %s\n", PLUGIN_FILE);
        std::abort();
    }
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSource source(data, size);
    const RandomHostDriver::Outcome outcome = driver().play(source, 10000);
    if (!outcome.failure.empty()) {
        std::fprintf(stderr, "model mismatch at step %d: %s\n", outcome.steps, outcome.failure.c_str());
        // libFuzzer takes an abort as a crash and keeps the input that led to it.
        std::abort();
    }
    return 0;
}

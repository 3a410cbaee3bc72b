// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// libFuzzer target: the host's reading of a plug-in file, over a file of the fuzzer's bytes.

#include <plugin_host/elf_file_p.h>

#include <LumoPluginHost/plugin_file.h>

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_elf_file-%1.so").arg(::getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::abort();
        }
    }
    const LumoPluginHost::ElfFile elf = LumoPluginHost::ElfFile::read(path);
    const LumoPluginHost::PluginFile plugin(path);
    // The same reading behind both.
    if (elf.exportedFunctions() != plugin.exportedFunctions() || elf.neededLibraries() != plugin.neededLibraries()
        || elf.bindsNow() != plugin.bindsNow() || elf.isElf() != plugin.isElf()) {
        std::fprintf(stderr, "two readings of one file differ\n");
        std::abort();
    }
    plugin.loadability();
    plugin.hardeningProblem();
    QFile::remove(path);
    return 0;
}

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// The manager table is null again once the module's exit-time clean-ups have run, in
// the optimized build that hosts get. The module is kept mapped (RTLD_NODELETE), so its
// clean-ups wait for the process's exit; a handler registered before the module was
// loaded runs after them and reads the module's memory.

#include "fake_host.h"
#include "module_memory.h"

#include <LumoPluginTestKit/plugin_file_checks.h>
#include <LumoPluginContract/plugin_api.h>
#include "table_image.h"

#include <QObject>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

namespace {

const char pluginFile[] = PLUGIN_FILE;
quintptr tableAddress = 0;

void checkTableAfterCleanups()
{
    const ModuleMemory::Table table = ModuleMemory::readTable(tableAddress);
    for (std::size_t position = 0; position < table.size(); ++position) {
        if (table[position]) {
            std::fprintf(stderr, "FAIL: position %zu still holds %p after the module's clean-ups\n",
                         position, table[position]);
            _exit(1);
        }
    }
    std::printf("PASS: all 64 positions null after the module's clean-ups\n");
}

int fail(const char *what)
{
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

} // namespace

int main()
{
    // Exit handlers run in the reverse order of registration: this one after the module's.
    std::atexit(checkTableAfterCleanups);

    void *module = dlopen(pluginFile, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module)
        return fail(dlerror());
    using Instance = QObject *(*)();
    auto instance = reinterpret_cast<Instance>(dlsym(module, "qt_plugin_instance"));
    if (!instance)
        return fail("no qt_plugin_instance");
    QObject *root = instance();
    auto *api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root);
    if (!api)
        return fail("the root object is no client-UI plug-in");
    tableAddress = ModuleMemory::tableAddress(root->metaObject(), ModuleMemory::tableOffset(pluginFile));
    if (!tableAddress)
        return fail("the module's symbol table names no manager table");

    FakeHost::TarnManager main("main");
    api->AddResourceManager(&main);
    api->CreateUI();
    api->GetUI()->GetWidget();
    if (ModuleMemory::readTable(tableAddress) != expectedImage(&main))
        return fail("the fill did not write the 45 values");
    api->Release();
    delete root;
    dlclose(module); // still mapped: its clean-ups run at exit
    if (!LumoPluginTestKit::IsMapped(QString::fromUtf8(pluginFile)))
        return fail("the module was unmapped");
    return 0;
}

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// What a fragment of the hosting guide finds around it: the host example's declarations,
// the host library's headers, and the names that the text around the fragment gives
// (declared, never defined: the fragments are compiled, not linked).
#pragma once

#include "host_library_headers.h"
#include "host_managers.h"

#include <LumoPluginContract/plugin_api.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLocale>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <cstring>
#include <memory>

using LumoPluginHost::EntryValues;
using LumoPluginHost::Reason;
using LumoPluginHost::Result;

namespace guide {

/** The host's managers, as the example keeps them. */
struct Managers
{
    HostExample::MainManager main;
    HostExample::DeviceFunctionManager deviceFunctions;
};

extern QCommandLineParser parser;
extern QString path;
extern QLocale locale;
extern const LumoPluginHost::PluginFile file;
extern LumoPluginHost::PluginLoader loader;
extern LumoPluginAPI::IClientUIPluginAPI *plugin;
extern Managers managers;
extern HostExample::MainManager mainManager;
extern EntryValues entry;
extern const char *step;
extern QString skinRoot;
extern QString stateFolder;
extern QStringList folders;
void showTile(const QString &title, const QString &description, const QString &image);
void load(const QString &file);

} // namespace guide

// The same names as a function's own, so that a fragment may capture them and declare its own.
#define GUIDE_LOCALS \
    [[maybe_unused]] auto &parser = guide::parser; \
    [[maybe_unused]] auto &path = guide::path; \
    [[maybe_unused]] auto &locale = guide::locale; \
    [[maybe_unused]] auto &file = guide::file; \
    [[maybe_unused]] auto &loader = guide::loader; \
    [[maybe_unused]] auto &plugin = guide::plugin; \
    [[maybe_unused]] auto &managers = guide::managers; \
    [[maybe_unused]] auto &mainManager = guide::mainManager; \
    [[maybe_unused]] auto &entry = guide::entry; \
    [[maybe_unused]] auto &step = guide::step; \
    [[maybe_unused]] auto &skinRoot = guide::skinRoot; \
    [[maybe_unused]] auto &stateFolder = guide::stateFolder; \
    [[maybe_unused]] auto &folders = guide::folders; \
    using guide::showTile; \
    using guide::load;

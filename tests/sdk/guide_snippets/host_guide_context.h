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

// The names, with their types, once: declared here, and a function's own below.
#define GUIDE_NAMES(X) \
    X(QCommandLineParser, parser) \
    X(QString, path) \
    X(QLocale, locale) \
    X(const LumoPluginHost::PluginFile, file) \
    X(LumoPluginHost::PluginLoader, loader) \
    X(LumoPluginAPI::IClientUIPluginAPI *, plugin) \
    X(Managers, managers) \
    X(HostExample::MainManager, mainManager) \
    X(EntryValues, entry) \
    X(const char *, step) \
    X(QString, skinRoot) \
    X(QString, stateFolder) \
    X(QStringList, folders) \
    X(LumoPluginHost::FoundPlugins, found)
#define GUIDE_DECLARE(type, name) extern type name;
GUIDE_NAMES(GUIDE_DECLARE)
#undef GUIDE_DECLARE
void showTile(const QString &title, const QString &description, const QString &image);
void load(const QString &file);
void report(const QString &file, const Result &failure);

} // namespace guide

// The same names as a function's own, so that a fragment may capture them and declare its own.
#define GUIDE_LOCAL(type, name) [[maybe_unused]] auto &name = guide::name;
#define GUIDE_LOCALS \
    GUIDE_NAMES(GUIDE_LOCAL) \
    using guide::showTile; \
    using guide::load; \
    using guide::report;

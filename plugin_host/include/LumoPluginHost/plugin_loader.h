// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/plugin_file.h>
#include <LumoPluginHost/result.h>
#include <LumoPluginHost/step_observer.h>

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

namespace LumoPluginAPI {
class IClientUIPluginAPI;
}

namespace LumoPluginHost {

/**
 * Loads a client-UI plug-in file as a host does: asks PluginFile::loadability() first, so
 * that nothing of a file this host cannot load is run; loads it with every symbol
 * resolved at load (a missing one is Reason::UnresolvedSymbol here, not the end of the
 * process at its first call); makes the plug-in object; converts it to
 * LumoPluginAPI::IClientUIPluginAPI by the contract's identity string.
 *
 * Every host of the library loads through it: lumo-host's inspection and checks, the test
 * kit and PluginScanner's children. A check that calls the plug-in's entry point itself
 * loads the code alone (loadLibrary()) and calls instanceFunction().
 *
 * The loader neither releases the plug-in object nor unloads the file when it goes: call
 * Release on api(), then unload(), as the contract asks.
 */
class PluginLoader
{
public:
    /** What unload() does. */
    enum class Unloading {
        Prevent, ///< the file stays mapped: texts and objects of the plug-in may outlive it
        Allow,   ///< unload() unmaps the file for real, as a reload test wants
    };

    /**
     * qt_plugin_instance's type: it makes the plug-in's root object, or gives the one that
     * lives (Qt's plug-ins keep one until it is deleted).
     */
    using InstanceFunction = QObject *(*)();

    /** A loader for file; nothing is read or loaded until load(). */
    explicit PluginLoader(const QString &file, Unloading unloading = Unloading::Prevent);
    ~PluginLoader();
    PluginLoader(const PluginLoader &) = delete;
    PluginLoader &operator=(const PluginLoader &) = delete;

    /**
     * Hears of each stage: "metadata", "load", "qt_plugin_instance", "convert", and "unload"
     * when a failed load lets the file go (deleting a root object of another kind runs its
     * code).
     */
    void setStepObserver(StepObserver observer);

    /**
     * Reads the file, checks, loads, makes and converts the plug-in object. On failure the
     * reason is one of those of PluginFile::loadability(), or UnresolvedSymbol, CannotLoad,
     * OutOfMemory (the dynamic loader could not map the file or a library it needs under
     * the process's memory limit, which the message names), NoInstance, OtherPluginKind,
     * and nothing of the file stays loaded. Further calls
     * answer the same until unload(); after it, load() loads again, the file as it is now:
     * when it was replaced (renamed over) and the process still maps the old library under
     * its name (Unloading::Prevent, or another loader of it), the answer is StillMapped,
     * never the old code.
     */
    Result load();

    /**
     * Reads, checks and loads the file's code as load() does (the stages "metadata" and
     * "load", the same reasons up to CannotLoad and OutOfMemory), without making the plug-in
     * object: for a host or a check that calls instanceFunction() itself. Further calls
     * answer the same until unload(); load() after it goes on from there.
     */
    Result loadLibrary();
    /**
     * The file's qt_plugin_instance once loadLibrary() or load() loaded the code, else null.
     * Each call after the root object was deleted makes a fresh one; the loader's root()
     * follows only the object that load() made.
     */
    InstanceFunction instanceFunction() const;

    /** The file as load() read it (read now, when load() has not run). */
    const PluginFile &file() const;
    /** The root object that qt_plugin_instance gave, or null (also once it was deleted). */
    QObject *root() const;
    /** The plug-in object as the contract, or null. */
    LumoPluginAPI::IClientUIPluginAPI *api() const;
    /** Whether the file is loaded. */
    bool isLoaded() const;
    /**
     * Unloads the file (the plug-in object must have been released): Qt deletes the root
     * object, whatever the Unloading; true when the file was unmapped for real, which
     * Unloading::Prevent never does. Loaders of one file share its root object, as
     * QPluginLoader's do, and the file stays loaded until each has unloaded it.
     */
    bool unload();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace LumoPluginHost

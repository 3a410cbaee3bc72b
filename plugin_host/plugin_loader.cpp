// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_loader.h>

#include "logging_p.h"

#include <LumoPluginContract/plugin_api.h>

#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>

#include <optional>

namespace LumoPluginHost {

class PluginLoader::Private
{
public:
    Private(const QString &path, Unloading unloading) : path(path), unloading(unloading) {}

    void step(const char *name) const
    {
        qCDebug(lcPluginHost, "%s: %s", qPrintable(path), name);
        if (observer)
            observer(name);
    }

    Result tryLoad();

    QString path;
    // Read when load() runs, so that its answer is about the file as it is then.
    std::optional<PluginFile> file;
    Unloading unloading;
    StepObserver observer;
    QPluginLoader loader;
    QPointer<QObject> root;
    LumoPluginAPI::IClientUIPluginAPI *api = nullptr;
    bool tried = false;
    Result outcome;
};

namespace {

// Why the dynamic loader refused a file, from its message: a missing symbol is named.
Result loadFailure(const QString &loaderError)
{
    static const QRegularExpression undefined(QStringLiteral("undefined symbol: ([A-Za-z0-9_.$@]+)"));
    const QRegularExpressionMatch match = undefined.match(loaderError);
    if (match.hasMatch())
        return Result::failure(Reason::UnresolvedSymbol,
                               QStringLiteral("unresolved symbol %1: %2").arg(match.captured(1), loaderError));
    return Result::failure(Reason::CannotLoad, QStringLiteral("cannot load: %1").arg(loaderError));
}

} // namespace

Result PluginLoader::Private::tryLoad()
{
    step("metadata");
    file.emplace(path);
    if (const Result loadable = file->loadability(); !loadable)
        return loadable;
    // Qt's loader would load the code only to find it has no entry point.
    if (!file->exportedFunctions().contains(QStringLiteral("qt_plugin_instance")))
        return Result::failure(Reason::NoInstance, QStringLiteral("the library exports no qt_plugin_instance"));

    loader.setFileName(file->path());
    // Every symbol resolved at load, so that a missing one is a load error here and not
    // the end of the process at its first use.
    QLibrary::LoadHints hints = QLibrary::ResolveAllSymbolsHint;
    if (unloading == Unloading::Prevent)
        hints |= QLibrary::PreventUnloadHint;
    loader.setLoadHints(hints);
    step("load");
    if (!loader.load())
        return loadFailure(loader.errorString());

    step("qt_plugin_instance");
    root = loader.instance();
    if (!root) {
        const QString error = loader.errorString();
        // Nothing of it is kept: a failed load leaves the file as it found it.
        loader.unload();
        return Result::failure(Reason::NoInstance, QStringLiteral("qt_plugin_instance gave no object: %1").arg(error));
    }

    step("convert");
    api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root.data());
    if (!api) {
        const QString className = QString::fromLatin1(root->metaObject()->className());
        // Another kind's object is not ours to keep: its loader deletes it.
        loader.unload();
        return Result::failure(Reason::OtherPluginKind,
                               QStringLiteral("not a client-UI plug-in: its root object (%1) does not "
                                              "implement " LUMO_CLIENT_UI_PLUGIN_IID)
                                   .arg(className));
    }
    return Result();
}

PluginLoader::PluginLoader(const QString &file, Unloading unloading) : d(std::make_unique<Private>(file, unloading))
{
}

PluginLoader::~PluginLoader() = default;

void PluginLoader::setStepObserver(StepObserver observer)
{
    d->observer = std::move(observer);
}

Result PluginLoader::load()
{
    if (!d->tried) {
        d->tried = true;
        d->outcome = d->tryLoad();
        if (!d->outcome)
            qCDebug(lcPluginHost, "%s: %s (%s)", qPrintable(d->path), qPrintable(d->outcome.message()),
                    qPrintable(d->outcome.reasonKey()));
    }
    return d->outcome;
}

const PluginFile &PluginLoader::file() const
{
    if (!d->file)
        d->file.emplace(d->path);
    return *d->file;
}

QObject *PluginLoader::root() const
{
    return d->root.data();
}

LumoPluginAPI::IClientUIPluginAPI *PluginLoader::api() const
{
    return d->root ? d->api : nullptr;
}

bool PluginLoader::isLoaded() const
{
    return d->loader.isLoaded();
}

bool PluginLoader::unload()
{
    if (!d->loader.isLoaded())
        return false;
    const bool unloaded = d->loader.unload();
    d->api = nullptr;
    // A later load() loads again, from a fresh reading of the file.
    d->tried = false;
    d->outcome = Result();
    return unloaded && d->unloading == Unloading::Allow;
}

} // namespace LumoPluginHost

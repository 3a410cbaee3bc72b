// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include <LumoPluginHost/plugin_loader.h>

#include "logging_p.h"

#include <LumoPluginContract/plugin_api.h>

#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>

#include <optional>

#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>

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

    Result loadCode();
    Result makeObject();
    void logFailure(const Result &failure) const
    {
        if (!failure)
            qCDebug(lcPluginHost, "%s: %s (%s)", qPrintable(path), qPrintable(failure.message()),
                    qPrintable(failure.reasonKey()));
    }

    QString path;
    // Read when load() runs, so that its answer is about the file as it is then.
    std::optional<PluginFile> file;
    Unloading unloading;
    StepObserver observer;
    QPluginLoader loader;
    QPointer<QObject> root;
    InstanceFunction instance = nullptr;
    LumoPluginAPI::IClientUIPluginAPI *api = nullptr;
    // What loadLibrary() and load() answered, each asked once until unload().
    bool codeTried = false;
    Result codeOutcome;
    bool tried = false;
    Result outcome;
};

namespace {

// The smaller of the process's data and address space limits in MB, 0 without either.
quint64 memoryLimitMb()
{
    quint64 smallest = 0;
    for (const int resource : {RLIMIT_DATA, RLIMIT_AS}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            smallest = smallest ? qMin<quint64>(smallest, limit.rlim_cur) : quint64(limit.rlim_cur);
    }
    return smallest >> 20;
}

// Why the dynamic loader refused a file, from its message: a missing symbol is named, and
// segments it could not map under a memory limit are the limit's doing.
Result loadFailure(const QString &loaderError)
{
    static const QRegularExpression undefined(QStringLiteral("undefined symbol: ([A-Za-z0-9_.$@]+)"));
    const QRegularExpressionMatch match = undefined.match(loaderError);
    if (match.hasMatch())
        return Result::failure(Reason::UnresolvedSymbol,
                               QStringLiteral("unresolved symbol %1: %2").arg(match.captured(1), loaderError));
    static const QRegularExpression unmapped(
        QStringLiteral("failed to map segment|cannot map zero-fill pages|Cannot allocate memory"));
    if (unmapped.match(loaderError).hasMatch()) {
        if (const quint64 limit = memoryLimitMb())
            return Result::failure(Reason::OutOfMemory, QStringLiteral("ran out of memory (limit %1 MB) in load: %2")
                                                            .arg(limit)
                                                            .arg(loaderError));
    }
    return Result::failure(Reason::CannotLoad, QStringLiteral("cannot load: %1").arg(loaderError));
}

struct FileIdentity
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool byInodeOnly = false;
};

// The address of the first segment of the object that the dynamic loader holds under name,
// or 0: the loader finds an object by the name it was opened by before it opens any file.
quintptr loadedAddress(const QByteArray &name)
{
    struct Search
    {
        const QByteArray *name;
        quintptr address;
    } search{&name, 0};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            if (!info->dlpi_name || *search->name != info->dlpi_name)
                return 0;
            for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
                if (info->dlpi_phdr[index].p_type == PT_LOAD) {
                    search->address = quintptr(info->dlpi_addr + info->dlpi_phdr[index].p_vaddr);
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.address;
}

// The file mapped at address: by the mapping's own link in /proc/self/map_files, which
// stat follows to the file as any path to it does (on overlay file systems too); by the
// inode that /proc/self/maps gives where the link may not be followed.
FileIdentity mappedFile(quintptr address)
{
    FileIdentity identity;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return identity;
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        bool startOk = false;
        bool endOk = false;
        const quintptr start = quintptr(range.value(0).toULongLong(&startOk, 16));
        const quintptr end = quintptr(range.value(1).toULongLong(&endOk, 16));
        if (fields.size() < 5 || !startOk || !endOk || address < start || address >= end)
            continue;
        struct stat status;
        if (::stat(("/proc/self/map_files/" + fields[0]).constData(), &status) == 0) {
            identity = {true, status.st_dev, status.st_ino, false};
        } else {
            bool inodeOk = false;
            const ino_t inode = ino_t(fields[4].toULongLong(&inodeOk));
            if (inodeOk && inode)
                identity = {true, 0, inode, true};
        }
        break;
    }
    return identity;
}

// Whether the dynamic loader holds, under the name that path is loaded by, a library that
// is no longer the file at path: a file renamed over a loaded one leaves the old mapped,
// and dlopen() would hand back its code.
bool oldLibraryMapped(const QString &path)
{
    struct stat now;
    if (::stat(QFile::encodeName(path).constData(), &now) != 0)
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &name : {path, canonical}) {
        const quintptr address = name.isEmpty() ? 0 : loadedAddress(QFile::encodeName(name));
        if (!address)
            continue;
        const FileIdentity mapped = mappedFile(address);
        if (mapped.known && (mapped.inode != now.st_ino || (!mapped.byInodeOnly && mapped.device != now.st_dev)))
            return true;
    }
    return false;
}

} // namespace

Result PluginLoader::Private::loadCode()
{
    step("metadata");
    file.emplace(path);
    if (const Result loadable = file->loadability(); !loadable)
        return loadable;
    if (!file->exportsInstance())
        return Result::failure(Reason::NoInstance, QStringLiteral("the library exports no qt_plugin_instance"));

    if (oldLibraryMapped(file->path()))
        return Result::failure(Reason::StillMapped,
                               QStringLiteral("the file was replaced since this process loaded it, and the old "
                                              "library is still mapped under its name: loading it would run the old "
                                              "code (a new process loads the new file)"));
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
    // From the library just loaded, which RTLD_NOLOAD finds without loading anything: its
    // reference goes again at once, so that the loader's unload() stays the one that counts.
    if (void *handle = dlopen(QFile::encodeName(loader.fileName()).constData(), RTLD_LAZY | RTLD_NOLOAD)) {
        instance = reinterpret_cast<InstanceFunction>(dlsym(handle, "qt_plugin_instance"));
        dlclose(handle);
    }
    return Result();
}

Result PluginLoader::Private::makeObject()
{
    step("qt_plugin_instance");
    root = loader.instance();
    if (!root) {
        const QString error = loader.errorString();
        // Nothing of it is kept: a failed load leaves the file as it found it.
        step("unload");
        loader.unload();
        return Result::failure(Reason::NoInstance, QStringLiteral("qt_plugin_instance gave no object: %1").arg(error));
    }

    step("convert");
    api = qobject_cast<LumoPluginAPI::IClientUIPluginAPI *>(root.data());
    if (!api) {
        const QString className = QString::fromLatin1(root->metaObject()->className());
        // Another kind's object is not ours to keep: its loader deletes it, running the
        // plug-in's destructor, a step of its own.
        step("unload");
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

Result PluginLoader::loadLibrary()
{
    if (!d->codeTried) {
        d->codeTried = true;
        d->codeOutcome = d->loadCode();
        d->logFailure(d->codeOutcome);
    }
    return d->codeOutcome;
}

Result PluginLoader::load()
{
    if (!d->tried) {
        d->tried = true;
        d->outcome = loadLibrary();
        if (d->outcome) {
            d->outcome = d->makeObject();
            d->logFailure(d->outcome);
            // A failed object lets the code go too: loadLibrary() answers the same.
            if (!d->outcome)
                d->codeOutcome = d->outcome;
        }
    }
    return d->outcome;
}

PluginLoader::InstanceFunction PluginLoader::instanceFunction() const
{
    return d->loader.isLoaded() ? d->instance : nullptr;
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
    d->instance = nullptr;
    // A later load() loads again, from a fresh reading of the file.
    d->codeTried = false;
    d->codeOutcome = Result();
    d->tried = false;
    d->outcome = Result();
    return unloaded && d->unloading == Unloading::Allow;
}

} // namespace LumoPluginHost

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "gui_library_hint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace LumoHost {

namespace {

// Serves both as the file to look for and as the text to find in the loader's message.
const char guiLibrary[] = "libLumoGui.so.1";

QString fromExecutable(const char *relative)
{
    // cleanPath resolves the dots: "/opt/sdk/bin" with "../lib" becomes "/opt/sdk/lib".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(relative));
}

} // namespace

QString GuiLibraryHint::standInFolder()
{
    // The installed folder wins when both have the library, and is also the answer when neither
    // has, so the hint can name a folder in every case.
    const QString installed = fromExecutable(LUMO_GUI_STAND_IN_DIR);
    if (QFileInfo::exists(installed + QLatin1Char('/') + QLatin1String(guiLibrary)))
        return installed;
    const QString built = fromExecutable(LUMO_GUI_STAND_IN_BUILD_DIR);
    return QFileInfo::exists(built + QLatin1Char('/') + QLatin1String(guiLibrary)) ? built : installed;
}

QString GuiLibraryHint::addTo(const QString &loadError)
{
    // Matches only the loader's words for a file it could not open. Other errors, even about this
    // library, come back unchanged.
    if (!loadError.contains(QLatin1String(guiLibrary) + QLatin1String(": cannot open shared object file")))
        return loadError;
    const QString folder = standInFolder();
    const bool there = QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(guiLibrary));
    return loadError
        + QStringLiteral("; %1 is the suite's GUI library: to run the plug-in on the SDK's stand-in, start the "
                         "host with LD_LIBRARY_PATH=%2%3")
              .arg(QLatin1String(guiLibrary), folder,
                   there ? QString() : QStringLiteral(" (installed with the SDK's development package)"));
}

} // namespace LumoHost

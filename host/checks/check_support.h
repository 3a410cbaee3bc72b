// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginTestKit/host_sequence.h>

#include <QLibrary>
#include <QString>

#include <cstddef>

class QObject;

// What checks of several families share.
namespace LumoHost {

/** qt_plugin_instance's type. */
using InstanceFunction = QObject *(*)();

/** What a run of the host's sequence with managers distinct managers got wrong; empty when nothing. */
QString sequenceProblem(const LumoPluginTestKit::HostSequenceResult &result, int managers);

/** Runs the host's sequence on a fresh plug-in object of file; a problem, or empty. */
QString freshSequence(const QString &file, LumoPluginTestKit::HostSequenceResult *out = nullptr);

/**
 * Loads file into library as a host does, once PluginFile::loadability() allows it, every
 * symbol resolved at load; a problem, or empty.
 */
QString loadAsHost(const QString &file, QLibrary &library);

/** The heap in use, from the allocator that this build runs on. */
std::size_t heapInUse();

} // namespace LumoHost

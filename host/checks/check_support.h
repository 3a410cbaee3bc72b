// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginTestKit/host_sequence.h>

#include <QLibrary>
#include <QString>

#include <cstddef>
#include <vector>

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

/**
 * How much the heap grows a round, as the least-squares slope of heapInUse() taken once a
 * round: a steady loss shows however small, where one allocation that a service of the host
 * keeps (a cache, say) does not add up.
 */
double heapGrowthPerRound(const std::vector<std::size_t> &samples);

/**
 * The growth a round above which a check fails: half of a 1 KB loss a round. A host's
 * reload cycles themselves grow the heap by up to about 200 bytes a cycle (the loader's
 * and Qt's tables, at random cycles).
 */
constexpr double toleratedGrowthPerRound = 512;
/**
 * The rounds whose growth is not judged: they fill what the host's services keep (Qt's
 * caches, the unwinder's tables).
 */
constexpr int warmUpRounds = 10;

} // namespace LumoHost

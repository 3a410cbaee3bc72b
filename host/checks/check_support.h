// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <LumoPluginHost/plugin_loader.h>
#include <LumoPluginTestKit/host_sequence.h>

#include "check.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

// What checks of several families share.
namespace LumoHost {

/** qt_plugin_instance's type. */
using InstanceFunction = LumoPluginHost::PluginLoader::InstanceFunction;

/** What a run of the host's sequence with managers distinct managers got wrong; empty when nothing. */
QString sequenceProblem(const LumoPluginTestKit::HostSequenceResult &result, int managers);

/** Runs the host's sequence on a fresh plug-in object of file; a problem, or empty. */
QString freshSequence(const QString &file, LumoPluginTestKit::HostSequenceResult *out = nullptr);

/**
 * Loads the code of loader's file as a host does (PluginLoader::loadLibrary()), without
 * making the plug-in object; a problem, or empty.
 */
QString loadCode(LumoPluginHost::PluginLoader &loader);

/**
 * What check finds with the qt_plugin_instance of file, for a check that makes and deletes
 * plug-in objects itself: the code loaded by loadCode(), and loaded while check runs. A
 * failure with the problem when the code does not load or has no qt_plugin_instance.
 */
CheckResult withInstanceFunction(const QString &file, const std::function<CheckResult(InstanceFunction)> &check);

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

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "byte_source.h"

#include <string>

class QPluginLoader;

/**
 * Plays a random sequence of what a host may do with the loaded module, and checks
 * every answer against a small model of the plug-in's UI states and its registry.
 */
class RandomHostDriver
{
public:
    struct Outcome
    {
        int steps = 0;
        std::string failure; // empty when every answer matched the model
    };

    explicit RandomHostDriver(QPluginLoader &loader);

    Outcome play(ByteSource &source, int maxSteps);

private:
    QPluginLoader &m_loader;
};

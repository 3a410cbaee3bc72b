// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Private to the host library and lumo-host: not installed, not part of the API.

#pragma once

#include "child_channel_p.h"

#include <QByteArray>

namespace LumoPluginHost {

/**
 * The worker's side of WorkerPool: ChildChannel's protocol back to the parent, and the items
 * that the parent sends, read from standard input moved to a descriptor of its own (far from
 * the usual numbers, closed in whatever the plug-in runs); standard input then reads
 * nothing, so that a plug-in that reads it takes no item. Made before any plug-in code runs.
 */
class WorkerChannel
{
public:
    WorkerChannel();
    /** Closes the items' descriptor. */
    ~WorkerChannel();
    WorkerChannel(const WorkerChannel &) = delete;
    WorkerChannel &operator=(const WorkerChannel &) = delete;

    /** Waits for the next item; false once the parent sends no more (exit then). */
    bool next(QByteArray *item) const;

    /** The protocol: a step observer, then the item's result. */
    const ChildChannel &channel() const { return m_channel; }

private:
    ChildChannel m_channel;
    int m_descriptor = -1;
    mutable QByteArray m_buffer;
};

} // namespace LumoPluginHost

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "plugin_report.h"
#include "plugin_validation.h"

#include <LumoPluginHost/skin_resolver.h>

#include <QString>

namespace LumoHost {

/**
 * The text reports, for people: one block a plug-in for the inspection, a table one row a
 * check for the validation. The plug-in's texts are written with their control characters
 * escaped (escape()), so that no plug-in can forge lines of the reports.
 */
class TextReportWriter
{
public:
    /** The block of one inspected plug-in; an image not found names what skin searched. */
    static QString inspection(const PluginReport &report,
                              const LumoPluginHost::SkinResolver &skin = LumoPluginHost::SkinResolver());
    /** The table of one validated plug-in, with its summary line. */
    static QString validation(const PluginValidation &validation);
    /**
     * The inspection's last line, of every report's reason key (empty for a plug-in that was
     * fine): how many plug-ins, how many fine, how many failed and why, the most common
     * reason first ("Plug-ins: 3, fine: 1, failed: 2 (crashed: 1, no-ui: 1)").
     */
    static QString summary(const QStringList &reasonKeys);

    /**
     * text on one line: line breaks, tabs, other control characters (terminal escapes), line
     * and paragraph separators and bidirectional controls written as escapes.
     */
    static QString escape(const QString &text);
    /** A file's path as escape() writes it, with each byte that is not valid UTF-8 as \xFF. */
    static QString escapeFileName(const QString &path);
};

} // namespace LumoHost

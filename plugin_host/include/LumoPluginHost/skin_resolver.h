// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>
#include <QStringList>

namespace LumoPluginHost {

/**
 * Resolves the image paths of a plug-in's entry ("./Skin/theme1/homepage/tile.png")
 * against the host's skin roots, in order. A path never leads outside the root it is
 * resolved in: absolute paths, "../" that climbs out, and links inside the skin that
 * lead out of it resolve to nothing.
 */
class SkinResolver
{
public:
    /** A resolver over roots, searched in order. */
    explicit SkinResolver(QStringList roots = QStringList());

    /** The roots, absolute and cleaned. */
    QStringList roots() const;
    /** The file that path names in the first root that has it, absolute; empty when none does. */
    QString resolve(const QString &path) const;

private:
    QStringList m_roots;
};

} // namespace LumoPluginHost

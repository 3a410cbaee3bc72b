// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace LumoHost {

/** One entry on the host's home page. */
struct HomePageTile
{
    QString title;
    QString description;
    QString imageFile; // empty when the skin holds no image for it
    int notifications = 0; // raised while the host drove the plug-in, shown as a badge
};

/**
 * Draws the host's home page: a header and one tile per entry, in rows of up to
 * three. The geometry is fixed so that tools and tests know where each part goes.
 */
class HomePageRenderer
{
public:
    static constexpr int Columns = 3;
    static constexpr int Margin = 24;
    static constexpr int HeaderHeight = 56;
    static constexpr int TileWidth = 280;
    static constexpr int TileHeight = 220;
    static constexpr int ImageSize = 96;

    static QSize pageSize(int tiles);
    static QRect tileRect(int index);
    static QRect imageRect(int index);
    static QRect titleRect(int index);
    static QRect descriptionRect(int index);
    /** The badge that counts the tile's notifications, in its top right corner. */
    static QRect badgeRect(int index);

    static QImage render(const QVector<HomePageTile> &tiles);
};

} // namespace LumoHost

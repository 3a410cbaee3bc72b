// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace LumoHost {

/** One entry on the host's home page, or one file that failed. */
struct HomePageTile
{
    QString title;
    QString description;
    QString imageFile; // empty when the skin holds no image for it
    int notifications = 0; // raised while the host drove the plug-in, shown as a badge

    /** A failed file's tile: its file name as the title, its reason key and step below. */
    static HomePageTile failed(const QString &fileName, const QString &reasonKey, const QString &step);
    /** Whether it stands for a file that failed, drawn apart and muted. */
    bool isFailure = false;
};

/**
 * Draws the host's home page: a header and one tile per entry, in rows of up to three, then
 * from a row of their own the tiles of the files that failed, muted (a grey tile with a
 * dashed border, a crossed-out mark where the image goes, grey texts). The geometry is fixed
 * so that tools and tests know where each part goes: a tile's place is its index in
 * places(), and the rectangles are those of a place.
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

    /** The size of a page whose last place is places - 1. */
    static QSize pageSize(int places);
    /** Where each of tiles goes: the entries in order, then the failed ones from a new row. */
    static QVector<int> places(const QVector<HomePageTile> &tiles);
    static QRect tileRect(int index);
    static QRect imageRect(int index);
    static QRect titleRect(int index);
    static QRect descriptionRect(int index);
    /** The badge that counts the tile's notifications, in its top right corner. */
    static QRect badgeRect(int index);

    static QImage render(const QVector<HomePageTile> &tiles);
};

} // namespace LumoHost

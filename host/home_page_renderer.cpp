// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "home_page_renderer.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace LumoHost {

namespace {
const QColor pageColor(0xF3, 0xF4, 0xF6);
const QColor headerColor(0x1F, 0x2A, 0x44);
const QColor tileColor(Qt::white);
const QColor borderColor(0xD5, 0xD9, 0xE0);
const QColor titleColor(0x11, 0x18, 0x27);
const QColor descriptionColor(0x4B, 0x55, 0x63);
const QColor missingImageColor(0xC8, 0xCC, 0xD4);
const QColor badgeColor(0xC0, 0x26, 0x2D);
const QColor failedTileColor(0xE4, 0xE6, 0xEA);
const QColor failedBorderColor(0xA8, 0xAE, 0xB8);
const QColor failedTextColor(0x6B, 0x72, 0x80);

// For an image of 96 pixels the circle is 96 - 28 = 68 wide. The cross is inset by 0.3 of that,
// 20.4 on each side, which leaves a box of 27.2 well inside the circle.
void drawFailureMark(QPainter &painter, const QRect &image)
{
    const QRectF circle = QRectF(image).adjusted(14, 14, -14, -14);
    painter.setPen(QPen(failedBorderColor, 6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const qreal inset = circle.width() * 0.3;
    const QRectF cross = circle.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

} // namespace

// The two-argument arg() fills both places in one pass, so a "%2" within the reason key is not
// replaced by the step.
HomePageTile HomePageTile::failed(const QString &fileName, const QString &reasonKey, const QString &step)
{
    HomePageTile tile;
    tile.title = fileName;
    tile.description = step.isEmpty() ? reasonKey
                                      : QCoreApplication::translate("LumoHost::HomePageRenderer", "%1 in %2")
                                            .arg(reasonKey, step);
    tile.isFailure = true;
    return tile;
}

// Two passes over the tiles, the result indexed like tiles. For entry, failure, entry, entry,
// entry the entries get 0, 1, 2 and 3; next is then 4, is raised to 6 as the start of a row, and
// the failure gets 6. Places 4 and 5 stay empty. Without entries next stays 0, so the failures
// start at the top.
QVector<int> HomePageRenderer::places(const QVector<HomePageTile> &tiles)
{
    QVector<int> places(tiles.size());
    int next = 0;
    for (int index = 0; index < tiles.size(); ++index) {
        if (!tiles.at(index).isFailure)
            places[index] = next++;
    }
    // The failures start a row of their own, apart from the entries.
    if (next % Columns != 0)
        next += Columns - next % Columns;
    for (int index = 0; index < tiles.size(); ++index) {
        if (tiles.at(index).isFailure)
            places[index] = next++;
    }
    return places;
}

// Seven places make 3 columns and (7 + 2) / 3 = 3 rows, a page of 24 + 3 * 304 = 936 by 80 + 3 *
// 244 = 812. No places still give the page of one tile, 328 by 324, so the image is never empty.
QSize HomePageRenderer::pageSize(int places)
{
    const int columns = qBound(1, places, Columns);
    const int rows = qMax(1, (places + Columns - 1) / Columns);
    return QSize(Margin + columns * (TileWidth + Margin),
                 HeaderHeight + Margin + rows * (TileHeight + Margin));
}

// Takes a place, not an index into the tiles. Place 4 is column 1 of row 1, so its corner is at 24
// + 304 = 328 and 80 + 244 = 324.
QRect HomePageRenderer::tileRect(int index)
{
    const int column = index % Columns;
    const int row = index / Columns;
    return QRect(Margin + column * (TileWidth + Margin),
                 HeaderHeight + Margin + row * (TileHeight + Margin), TileWidth, TileHeight);
}

// Centred across the tile: (280 - 96) / 2 = 92 pixels on either side.
QRect HomePageRenderer::imageRect(int index)
{
    const QRect tile = tileRect(index);
    return QRect(tile.left() + (TileWidth - ImageSize) / 2, tile.top() + 16, ImageSize, ImageSize);
}

// Hangs from the image, so moving that moves the title and the description as well.
// QRect::bottom() is the last row inside a rectangle: the image ends 111 below the tile's top, and
// the title starts at 123.
QRect HomePageRenderer::titleRect(int index)
{
    const QRect tile = tileRect(index);
    return QRect(tile.left() + 12, imageRect(index).bottom() + 12, TileWidth - 24, 30);
}

// Takes the height that is left. The title ends 152 below the tile's top, so this starts at 156
// and, with 8 kept free above the tile's last row at 219, is 55 high. A taller image or title
// shrinks it.
QRect HomePageRenderer::descriptionRect(int index)
{
    const QRect tile = tileRect(index);
    const int top = titleRect(index).bottom() + 4;
    return QRect(tile.left() + 12, top, TileWidth - 24, tile.bottom() - 8 - top);
}

// Starts 241 pixels into the tile, clear of the image, whose last column is 187.
QRect HomePageRenderer::badgeRect(int index)
{
    const QRect tile = tileRect(index);
    return QRect(tile.right() - 12 - 26, tile.top() + 12, 26, 26);
}

QImage HomePageRenderer::render(const QVector<HomePageTile> &tiles)
{
    const QVector<int> placed = places(tiles);
    int used = 0;
    // The page is sized by the highest place, not by the number of tiles, because the row break
    // before the failures can leave gaps: five tiles may need seven places.
    for (const int place : placed)
        used = qMax(used, place + 1);
    QImage page(pageSize(used), QImage::Format_ARGB32_Premultiplied);
    page.fill(pageColor);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    painter.fillRect(QRect(0, 0, page.width(), HeaderHeight), headerColor);
    QFont headerFont = painter.font();
    headerFont.setPixelSize(20);
    headerFont.setBold(true);
    painter.setFont(headerFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(Margin, 0, page.width() - 2 * Margin, HeaderHeight),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QCoreApplication::translate("LumoHost::HomePageRenderer", "Home"));

    // Here at finds the tile and index finds its place on the page. All the rectangles take index.
    for (int at = 0; at < tiles.size(); ++at) {
        const HomePageTile &tile = tiles[at];
        const int index = placed.at(at);
        QPainterPath outline;
        // Half a pixel inwards puts a line one pixel wide on the middle of the pixels, where
        // antialiasing does not smear it over two.
        outline.addRoundedRect(QRectF(tileRect(index)).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(outline, tile.isFailure ? failedTileColor : tileColor);
        painter.setPen(tile.isFailure ? QPen(failedBorderColor, 1.5, Qt::DashLine) : QPen(borderColor));
        // drawPath() also fills with the painter's brush, so it counts on there being none at this
        // point; otherwise it would paint over the fill just made.
        painter.drawPath(outline);

        // An entry without an image in the skin has no file name to open.
        const QImage image = tile.imageFile.isEmpty() ? QImage() : QImage(tile.imageFile);
        if (tile.isFailure) {
            drawFailureMark(painter, imageRect(index));
        } else if (!image.isNull()) {
            // Stretches the image to the square, whatever its own proportions are.
            painter.drawImage(imageRect(index), image);
        } else {
            // A file that cannot be read gives a null image and ends here too, like an entry
            // without a file name. The inset keeps the pen, 2 wide, within the image's square.
            painter.setPen(QPen(missingImageColor, 2, Qt::DashLine));
            painter.drawRoundedRect(imageRect(index).adjusted(1, 1, -1, -1), 8, 8);
        }

        if (tile.notifications > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(badgeColor);
            painter.drawEllipse(badgeRect(index));
            // Without this the placeholder and the outline of the tiles that follow would be
            // filled in the badge's colour.
            painter.setBrush(Qt::NoBrush);
            QFont badgeFont = painter.font();
            badgeFont.setPixelSize(13);
            badgeFont.setBold(true);
            painter.setFont(badgeFont);
            painter.setPen(Qt::white);
            painter.drawText(badgeRect(index), Qt::AlignCenter, QString::number(tile.notifications));
        }

        QFont titleFont = painter.font();
        // A file's name is longer than an entry's title.
        titleFont.setPixelSize(tile.isFailure ? 15 : 18);
        // The painter's font carries over from whatever was drawn last, the badge or an earlier
        // tile's description, so size and weight are both set anew for each text.
        titleFont.setBold(true);
        painter.setFont(titleFont);
        painter.setPen(tile.isFailure ? failedTextColor : titleColor);
        // fontMetrics() measures the font now set, so the text is shortened only after setFont().
        // A file name loses its middle, which keeps its start and its suffix readable.
        painter.drawText(titleRect(index), Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(tile.title, tile.isFailure ? Qt::ElideMiddle : Qt::ElideRight,
                                                          titleRect(index).width()));

        QFont descriptionFont = painter.font();
        descriptionFont.setPixelSize(14);
        // The title has just left the font bold.
        descriptionFont.setBold(false);
        painter.setFont(descriptionFont);
        painter.setPen(tile.isFailure ? failedTextColor : descriptionColor);
        painter.drawText(descriptionRect(index), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         tile.description);
    }
    return page;
}

} // namespace LumoHost

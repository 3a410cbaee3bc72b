// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Draws the host's skin images, so the skin ships as code of this project.
// Usage: lumo-skin-painter SKIN_ROOT

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The event configuration entry: a bell over a rounded square, with a small gear.
QImage alarmConfigImage()
{
    const int size = 128;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 0, size);
    background.setColorAt(0, QColor(0xE8, 0x54, 0x2F));
    background.setColorAt(1, QColor(0xC2, 0x3B, 0x1E));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(4, 4, size - 8, size - 8), 24, 24);

    QPainterPath bell;
    bell.moveTo(64, 22);
    bell.cubicTo(40, 22, 36, 44, 36, 64);
    bell.lineTo(36, 80);
    bell.lineTo(26, 92);
    bell.lineTo(102, 92);
    bell.lineTo(92, 80);
    bell.lineTo(92, 64);
    bell.cubicTo(92, 44, 88, 22, 64, 22);
    painter.setBrush(Qt::white);
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(64, 100), 10, 8);
    painter.drawEllipse(QPointF(64, 20), 6, 6);

    // A gear on the bell's shoulder says "configuration".
    painter.translate(92, 40);
    painter.setBrush(QColor(0xFF, 0xC8, 0x3D));
    for (int tooth = 0; tooth < 8; ++tooth) {
        painter.drawRect(QRectF(-3, -17, 6, 8));
        painter.rotate(45);
    }
    painter.drawEllipse(QPointF(0, 0), 12, 12);
    painter.setBrush(QColor(0xC2, 0x3B, 0x1E));
    painter.drawEllipse(QPointF(0, 0), 5, 5);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: lumo-skin-painter SKIN_ROOT\n", stderr);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString file = root.filePath(QStringLiteral("Skin/theme1/homepage/alarmcfg.png"));
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !alarmConfigImage().save(file, "PNG")) {
        std::fprintf(stderr, "lumo-skin-painter: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

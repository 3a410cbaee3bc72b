// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "check_list_writer.h"

#include "checks/check_registry.h"
#include "plugin_validator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace LumoHost {

namespace {

// Text that roff prints as it is: hyphens that are not breaks, and backslashes as such.
QString roffText(const QString &text)
{
    QString escaped = text;
    // Backslashes must be replaced first: the hyphen pass adds backslashes of its own, which a
    // later backslash pass would escape again. So a-b\c becomes a\-b\ec.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\e")).replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A line must not start with a control character.
    if (escaped.startsWith(QLatin1Char('.')) || escaped.startsWith(QLatin1Char('\'')))
        escaped.prepend(QLatin1String("\\&"));
    return escaped;
}

} // namespace

QString CheckListWriter::text()
{
    const int nameWidth = 28;
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("Check").leftJustified(nameWidth) << "  Level  Gate  Summary\n";
    for (const Check *check : CheckRegistry::all()) {
        // leftJustified() pads but does not cut: "file.metadata" has 13 characters and gets 15
        // spaces, while a name longer than 28 would push the rest of its row to the right.
        out << QString::fromLatin1(check->name).leftJustified(nameWidth) << "  "
            << QString::number(check->level).leftJustified(5) << "  " << (check->flow == Check::Gate ? "gate" : "    ")
            << "  " << check->summary << "\n";
    }
    return text;
}

QByteArray CheckListWriter::json()
{
    QJsonArray checks;
    for (const Check *check : CheckRegistry::all()) {
        checks.append(QJsonObject{{"name", QLatin1String(check->name)},
                                  {"level", check->level},
                                  {"gate", check->flow == Check::Gate},
                                  {"summary", QLatin1String(check->summary)}});
    }
    return QJsonDocument(checks).toJson();
}

QString CheckListWriter::roff()
{
    QString text;
    QTextStream out(&text);
    int level = 0;
    for (const Check *check : CheckRegistry::all()) {
        // A heading is written at each change of level, so the output depends on the registry's
        // order: levels 1, 1, 2 give two headings. Starting from 0 makes a first check of level 1
        // open one too.
        if (check->level != level) {
            level = check->level;
            out << ".SS \"Level " << level << ": " << PluginValidator::levelSummary(level) << "\"\n";
        }
        QString summary = QString::fromUtf8(check->summary);
        // This needs a summary of at least one character.
        summary[0] = summary.at(0).toUpper();
        out << ".TP\n.B " << roffText(QString::fromLatin1(check->name)) << "\n" << roffText(summary);
        if (check->flow == Check::Gate)
            out << "; a gate: when it fails, the checks after it are not run";
        // Summaries are stored without their full stop, so it is added here, after the gate clause
        // if there is one.
        out << ".\n";
    }
    return text;
}

} // namespace LumoHost

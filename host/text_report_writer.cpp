// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "text_report_writer.h"

#include "report_fields.h"

#include <plugin_host/file_name_p.h>

#include <QCoreApplication>
#include <QMap>
#include <QPair>
#include <QTextStream>
#include <QVector>

#include <algorithm>

namespace LumoHost {

namespace {

// Where the values of the text report start, after the indented labels.
constexpr int LabelWidth = 19;

// Characters that move text to another line: line and paragraph separators. Those that
// reorder what a reader sees (bidirectional embeddings, overrides, isolates) are format
// characters, escaped as such.
bool breaksLine(QChar c)
{
    // Line feed and carriage return are not in these categories. They are control characters,
    // which escaped() deals with before it asks this.
    return c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

// Walks the text one UTF-16 unit at a time, and the first branch that fits decides. A backslash is
// doubled, so that a backslash and an n in the text cannot be read as an escaped line feed.
QString escaped(const QString &text, bool fileName)
{
    QString line;
    for (int at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        const bool pairStart = c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const bool pairEnd = c.isLowSurrogate() && at > 0 && text.at(at - 1).isHighSurrogate();
        if (fileName && LumoPluginHost::FileName::isEscapedByte(text, at))
            line += QStringLiteral("\\x") + QString::number(c.unicode() - 0xDC00, 16).toUpper();
        else if (c == QLatin1Char('\\'))
            line += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            line += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            line += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || breaksLine(c)
                 || (c.isSurrogate() && !pairStart && !pairEnd))
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

// The metadata records a Qt version as major and minor; its patch byte is shown only
// where it is set ("5.15", not "5.15.0").
QString metaDataVersion(const QString &version)
{
    // Needs two dots as well as the ending: "5.15.0" becomes "5.15" and "5.15.2" stays, and so
    // does "6.0", which would otherwise shrink to "6".
    return version.count(QLatin1Char('.')) == 2 && version.endsWith(QLatin1String(".0")) ? version.chopped(2) : version;
}

// A label of the host's own, in the language of --lang, padded to where the values start.
QString label(const char *name, int indent)
{
    // The name reaches translate() as a variable, so the caller has to mark its literal with
    // QT_TRANSLATE_NOOP in this same context for the translation tools to find it.
    const QString head = QCoreApplication::translate("LumoHost::TextReportWriter", name) + QLatin1Char(':');
    // The indent comes off the width, so that values line up at any depth: 2 leaves 17 for the
    // label and 4 leaves 15, and both values start at column 19. A label that fills its width, as
    // a translation may, gets a single space and pushes its value to the right.
    const int width = LabelWidth - indent;
    return QString(indent, QLatin1Char(' '))
        + (head.size() < width ? head.leftJustified(width) : head + QLatin1Char(' '));
}

QString yesNo(bool value)
{
    return value ? QCoreApplication::translate("LumoHost::TextReportWriter", "yes")
                 : QCoreApplication::translate("LumoHost::TextReportWriter", "no");
}

// The quotes make an empty value, or spaces at either end, visible in the report.
QString quoted(const QString &value)
{
    return QLatin1Char('"') + TextReportWriter::escape(value) + QLatin1Char('"');
}

using Skin = LumoPluginHost::SkinResolver;

// Why an image path given was not resolved: what the skin looked for, and where.
QString notInSkin(const QString &path, const QString &resolved, const Skin &skin)
{
    // The skin is asked only when nothing was resolved. If it has no reason to give, nothing is
    // added and the path stands alone.
    const QString why = resolved.isEmpty() ? skin.notFoundReason(path) : QString();
    return why.isEmpty() ? QString()
                         : QCoreApplication::translate("LumoHost::TextReportWriter", " (not found in the skin: %1)")
                               .arg(TextReportWriter::escape(why));
}

// One line of the inspection's block: its label and indent, and its value, written when
// shown is null or says so. The values are the plug-in's, escaped, and not translated.
struct Line
{
    // The source text, translated only when label() writes the line. The tables are set up before
    // main() runs, when no translator can be installed yet.
    const char *label;
    int indent;
    // A plain function pointer, which a lambda converts to only while it captures nothing.
    // Whatever a value needs must therefore come from the report or the skin.
    QString (*value)(const PluginReport &, const Skin &);
    bool (*shown)(const PluginReport &) = nullptr;
};

// In this and the tables below, the order of the rows is the order of the lines in the report.
const Line metaDataLines[] = {
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "IID"), 2,
      [](const PluginReport &report, const Skin &) { return TextReportWriter::escape(report.iid); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Class name"), 2,
      [](const PluginReport &report, const Skin &) { return TextReportWriter::escape(report.className); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Keys"), 2,
      [](const PluginReport &report, const Skin &) {
          // Joined before escaping, so that one call covers every key.
          return TextReportWriter::escape(report.keys.join(QStringLiteral(", ")));
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Qt version"), 2,
      [](const PluginReport &report, const Skin &) {
          return metaDataVersion(report.qtVersion)
              + (report.debug ? QStringLiteral(" (debug)") : QStringLiteral(" (release)"));
      } },
};

// Only the translation has a test of its own: its line is left out when the report names none.
const Line pluginLines[] = {
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Plug-in name"), 2,
      [](const PluginReport &report, const Skin &) { return TextReportWriter::escape(report.pluginName); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Right name"), 2,
      [](const PluginReport &report, const Skin &) { return TextReportWriter::escape(report.rightName); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Managers taken"), 2,
      [](const PluginReport &report, const Skin &) { return QString::number(report.managersTaken); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Translation"), 2,
      [](const PluginReport &report, const Skin &) { return TextReportWriter::escape(report.translation); },
      [](const PluginReport &report) { return !report.translation.isEmpty(); } },
};

// Rows at indent 4 stand under the heading that inspection() writes at indent 2. "Main manager"
// returns to 2, as it counts calls on the host's side and is no field of the entry, yet it is
// written only together with one.
const Line entryLines[] = {
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Widget name"), 4,
      [](const PluginReport &report, const Skin &) {
          return TextReportWriter::escape(QString::fromStdString(report.entry.widgetName));
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Title"), 4,
      [](const PluginReport &report, const Skin &) { return quoted(report.entry.title); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Description"), 4,
      [](const PluginReport &report, const Skin &) { return quoted(report.entry.description); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Image 1"), 4,
      [](const PluginReport &report, const Skin &skin) {
          return TextReportWriter::escape(report.entry.imagePath1)
              + notInSkin(report.entry.imagePath1, report.resolvedImage1, skin);
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Image 2"), 4,
      [](const PluginReport &report, const Skin &skin) {
          return TextReportWriter::escape(report.entry.imagePath2)
              + notInSkin(report.entry.imagePath2, report.resolvedImage2, skin);
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Aux texts"), 4,
      [](const PluginReport &report, const Skin &) {
          // Quoted one by one, so that a comma inside a text is not taken for the one between
          // them.
          return quoted(report.entry.auxText1) + QStringLiteral(", ") + quoted(report.entry.auxText2);
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Aux data"), 4,
      [](const PluginReport &report, const Skin &) {
          // Escaped as a whole after formatting, since the data comes from the plug-in.
          return TextReportWriter::escape(ReportFields::auxData(
              report.entry, QCoreApplication::translate("LumoHost::TextReportWriter", "invalid")));
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Aux flag"), 4,
      [](const PluginReport &report, const Skin &) {
          // Fixed words in every language, unlike the translated yes and no of the rows below.
          return report.entry.auxFlag ? QStringLiteral("true") : QStringLiteral("false");
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "View"), 4,
      [](const PluginReport &report, const Skin &) { return yesNo(report.entry.hasView); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Icons"), 4,
      [](const PluginReport &report, const Skin &) {
          // Reads "yes, aux no, yes" for an entry with its icon and only the second auxiliary one.
          return yesNo(report.entry.hasIcon) + QStringLiteral(", ")
              + QCoreApplication::translate("LumoHost::TextReportWriter", "aux") + QLatin1Char(' ')
              + yesNo(report.entry.hasAuxIcon1) + QStringLiteral(", ") + yesNo(report.entry.hasAuxIcon2);
      } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Main manager"), 2,
      [](const PluginReport &report, const Skin &) {
          return QCoreApplication::translate("LumoHost::TextReportWriter", "%1 getter calls")
              .arg(report.mainManagerGetterCalls);
      } },
};

// Written for every report, so that a plug-in that failed before it had metadata or an entry still
// ends with its error. Each row has a test: a plug-in that was fine and has no sandbox text adds
// nothing.
const Line closingLines[] = {
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Sandbox"), 2,
      [](const PluginReport &report, const Skin &) { return report.sandbox; },
      [](const PluginReport &report) { return !report.sandbox.isEmpty(); } },
    { QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Error"), 2,
      [](const PluginReport &report, const Skin &) {
          // The key in brackets is the form in which summary() counts failures.
          return TextReportWriter::escape(report.result.message()) + QStringLiteral(" (") + report.result.reasonKey()
              + QLatin1Char(')');
      },
      [](const PluginReport &report) { return !report.ok(); } },
};

// Size is deduced from the table, so rows can be added without a count to update. Only the entry's
// rows read the skin, and the other tables can do with the empty default.
template <int Size>
void appendLines(QString &text, const Line (&lines)[Size], const PluginReport &report, const Skin &skin = Skin())
{
    for (const Line &line : lines) {
        // The test comes first, so the value of a line that is not shown is never computed.
        if (!line.shown || line.shown(report))
            text += label(line.label, line.indent) + line.value(report, skin) + QLatin1Char('\n');
    }
}

} // namespace

QString TextReportWriter::escape(const QString &text)
{
    return escaped(text, false);
}

QString TextReportWriter::escapeFileName(const QString &path)
{
    return escaped(path, true);
}

// Each block depends on its own flag in the report, so a plug-in that got only part of the way
// shows what was learned up to there.
QString TextReportWriter::inspection(const PluginReport &report, const LumoPluginHost::SkinResolver &skin)
{
    QString text
        = QCoreApplication::translate("LumoHost::TextReportWriter", "Plug-in %1").arg(escapeFileName(report.file))
        + QLatin1Char('\n');
    if (report.hasMetaData)
        appendLines(text, metaDataLines, report);
    if (report.converted) {
        appendLines(text, pluginLines, report);
        for (const PluginReport::Notification &notification : report.notifications) {
            text += label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Notification"), 2) + escape(notification.kind)
                + QLatin1Char(' ');
            // With a lead the line ends in "lead": "message", without one in "message" alone.
            if (!notification.lead.isEmpty())
                text += quoted(notification.lead) + QLatin1String(": ");
            text += quoted(notification.message) + QLatin1Char('\n');
        }
    }
    if (report.hasEntry) {
        // Not made with label(), which would pad the heading for a value that it does not have.
        text += QLatin1String("  ") + QCoreApplication::translate("LumoHost::TextReportWriter", "Home-page entry")
            + QLatin1String(":\n");
        appendLines(text, entryLines, report, skin);
    }
    appendLines(text, closingLines, report);
    return text;
}

// The host's own words are fixed English here, not translated as in inspection().
QString TextReportWriter::validation(const PluginValidation &validation)
{
    QString text;
    QTextStream out(&text);
    int passed = 0;
    out << "Plug-in " << escapeFileName(validation.file) << " (level " << validation.level << ")\n";
    if (!validation.sandbox.isEmpty())
        out << "  Sandbox: " << validation.sandbox << "\n";
    for (const CheckResult &result : validation.checks) {
        passed += result.passed ? 1 : 0;
        // Names are padded to 28 characters to align the findings. A longer name is not cut but
        // moves its finding to the right.
        out << "  " << (result.passed ? "PASS" : "FAIL") << "  " << result.name.leftJustified(28) << " "
            << escape(result.finding) << "\n";
    }
    // The empty line at the end keeps the tables of several plug-ins apart.
    out << "  " << passed << " of " << validation.checks.size() << " checks passed\n\n";
    return text;
}

// Counts the failures by key, then sorts them. The keys "", "a", "b", "b" give "Plug-ins: 4, fine:
// 1, failed: 3 (b: 2, a: 1)".
QString TextReportWriter::summary(const QStringList &reasonKeys)
{
    QMap<QString, int> byReason;
    for (const QString &key : reasonKeys) {
        if (!key.isEmpty())
            ++byReason[key];
    }
    QVector<QPair<int, QString>> reasons;
    int failed = 0;
    for (auto each = byReason.cbegin(); each != byReason.cend(); ++each) {
        // The count is negated so that an ascending sort puts the largest first while equal counts
        // stay in order of key. The sign is turned back when the text is made.
        reasons.append({-each.value(), each.key()});
        failed += each.value();
    }
    // The most common first, then by key.
    std::sort(reasons.begin(), reasons.end());
    QStringList counted;
    for (const QPair<int, QString> &reason : qAsConst(reasons))
        counted << QStringLiteral("%1: %2").arg(reason.second).arg(-reason.first);
    QString line = QCoreApplication::translate("LumoHost::TextReportWriter", "Plug-ins: %1, fine: %2, failed: %3")
                       .arg(reasonKeys.size())
                       .arg(reasonKeys.size() - failed)
                       .arg(failed);
    // Without failures there are no brackets at all.
    if (!counted.isEmpty())
        line += QStringLiteral(" (%1)").arg(counted.join(QStringLiteral(", ")));
    return line + QLatin1Char('\n');
}

} // namespace LumoHost

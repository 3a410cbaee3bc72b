// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "text_report_writer.h"

#include <file_name_p.h>

#include <QTextStream>

namespace LumoHost {

namespace {

// Characters that move text to another line or reorder what a reader sees: line and
// paragraph separators, and the bidirectional embeddings, overrides and isolates.
bool breaksOrReorders(QChar c)
{
    const ushort u = c.unicode();
    return c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph
        || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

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
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || breaksOrReorders(c)
                 || (c.isSurrogate() && !pairStart && !pairEnd))
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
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

QString TextReportWriter::inspection(const PluginReport &report)
{
    QString text;
    QTextStream out(&text);
    auto yesNo = [](bool value) { return value ? "yes" : "no"; };
    auto quoted = [](const QString &value) { return QLatin1Char('"') + escape(value) + QLatin1Char('"'); };
    const LumoPluginHost::EntryValues &entry = report.entry;

    out << "Plug-in " << escapeFileName(report.file) << "\n";
    if (report.hasMetaData) {
        out << "  IID:             " << escape(report.iid) << "\n"
            << "  Class name:      " << escape(report.className) << "\n"
            << "  Keys:            " << escape(report.keys.join(QStringLiteral(", "))) << "\n"
            << "  Qt version:      " << report.qtVersion << " (" << (report.debug ? "debug" : "release") << ")\n";
    }
    if (report.converted) {
        out << "  Plug-in name:    " << escape(report.pluginName) << "\n"
            << "  Right name:      " << escape(report.rightName) << "\n"
            << "  Managers taken:  " << report.managersTaken << "\n";
        if (!report.translation.isEmpty())
            out << "  Translation:     " << escape(report.translation) << "\n";
    }
    if (report.hasEntry) {
        out << "  Home-page entry:\n"
            << "    Widget name:   " << escape(QString::fromStdString(entry.widgetName)) << "\n"
            << "    Title:         " << quoted(entry.title) << "\n"
            << "    Description:   " << quoted(entry.description) << "\n"
            << "    Image 1:       " << escape(entry.imagePath1)
            << (report.resolvedImage1.isEmpty() ? " (not found in the skin)" : "") << "\n"
            << "    Image 2:       " << escape(entry.imagePath2)
            << (report.resolvedImage2.isEmpty() ? " (not found in the skin)" : "") << "\n"
            << "    Aux texts:     " << quoted(entry.auxText1) << ", " << quoted(entry.auxText2) << "\n"
            << "    Aux data:      " << (entry.auxDataValid ? escape(entry.auxData) : QStringLiteral("invalid")) << "\n"
            << "    Aux flag:      " << (entry.auxFlag ? "true" : "false") << "\n"
            << "    View:          " << yesNo(entry.hasView) << "\n"
            << "    Icons:         " << yesNo(entry.hasIcon) << ", aux " << yesNo(entry.hasAuxIcon1) << ", "
            << yesNo(entry.hasAuxIcon2) << "\n"
            << "  Main manager:    " << report.mainManagerGetterCalls << " getter calls\n";
    }
    if (!report.ok)
        out << "  Error:           " << escape(report.error) << " (" << LumoPluginHost::reasonKey(report.reason) << ")\n";
    return text;
}

QString TextReportWriter::validation(const PluginValidation &validation)
{
    QString text;
    QTextStream out(&text);
    int passed = 0;
    out << "Plug-in " << escapeFileName(validation.file) << " (level " << validation.level << ")\n";
    for (const CheckResult &result : validation.checks) {
        passed += result.passed ? 1 : 0;
        out << "  " << (result.passed ? "PASS" : "FAIL") << "  " << result.name.leftJustified(28) << " "
            << escape(result.reason) << "\n";
    }
    out << "  " << passed << " of " << validation.checks.size() << " checks passed\n\n";
    return text;
}

} // namespace LumoHost

// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "text_report_writer.h"

#include <file_name_p.h>

#include <QCoreApplication>
#include <QTextStream>

namespace LumoHost {

namespace {

// Where the values of the text report start, after the indented labels.
constexpr int LabelWidth = 19;

// Characters that move text to another line: line and paragraph separators. Those that
// reorder what a reader sees (bidirectional embeddings, overrides, isolates) are format
// characters, escaped as such.
bool breaksLine(QChar c)
{
    return c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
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
    return version.count(QLatin1Char('.')) == 2 && version.endsWith(QLatin1String(".0")) ? version.chopped(2) : version;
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

QString TextReportWriter::inspection(const PluginReport &report, const LumoPluginHost::SkinResolver &skin)
{
    QString text;
    QTextStream out(&text);
    // The labels are the host's own texts, in the language of --lang; the values are not.
    auto label = [](const char *name, int indent = 2) {
        const QString translated = QCoreApplication::translate("LumoHost::TextReportWriter", name);
        const QString head = translated + QLatin1Char(':');
        const int width = LabelWidth - indent;
        return QString(indent, QLatin1Char(' '))
            + (head.size() < width ? head.leftJustified(width) : head + QLatin1Char(' '));
    };
    auto yesNo = [](bool value) {
        return value ? QCoreApplication::translate("LumoHost::TextReportWriter", "yes")
                     : QCoreApplication::translate("LumoHost::TextReportWriter", "no");
    };
    auto quoted = [](const QString &value) { return QLatin1Char('"') + escape(value) + QLatin1Char('"'); };
    auto notInSkin = [&skin](const QString &path, const QString &resolved) {
        const QString why = resolved.isEmpty() ? skin.notFoundReason(path) : QString();
        return why.isEmpty() ? QString()
                             : QCoreApplication::translate("LumoHost::TextReportWriter", " (not found in the skin: %1)")
                                   .arg(escape(why));
    };
    const LumoPluginHost::EntryValues &entry = report.entry;

    out << QCoreApplication::translate("LumoHost::TextReportWriter", "Plug-in %1").arg(escapeFileName(report.file))
        << "\n";
    if (report.hasMetaData) {
        out << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "IID")) << escape(report.iid) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Class name")) << escape(report.className) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Keys"))
            << escape(report.keys.join(QStringLiteral(", "))) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Qt version")) << metaDataVersion(report.qtVersion)
            << " (" << (report.debug ? "debug" : "release") << ")\n";
    }
    if (report.converted) {
        out << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Plug-in name")) << escape(report.pluginName)
            << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Right name")) << escape(report.rightName) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Managers taken")) << report.managersTaken << "\n";
        if (!report.translation.isEmpty())
            out << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Translation")) << escape(report.translation)
                << "\n";
        for (const PluginReport::Notification &notification : report.notifications) {
            out << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Notification")) << notification.kind << " ";
            if (!notification.lead.isEmpty())
                out << quoted(notification.lead) << ": ";
            out << quoted(notification.message) << "\n";
        }
    }
    if (report.hasEntry) {
        out << "  " << QCoreApplication::translate("LumoHost::TextReportWriter", "Home-page entry") << ":\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Widget name"), 4)
            << escape(QString::fromStdString(entry.widgetName)) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Title"), 4) << quoted(entry.title) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Description"), 4) << quoted(entry.description)
            << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Image 1"), 4) << escape(entry.imagePath1)
            << notInSkin(entry.imagePath1, report.resolvedImage1) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Image 2"), 4) << escape(entry.imagePath2)
            << notInSkin(entry.imagePath2, report.resolvedImage2) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Aux texts"), 4) << quoted(entry.auxText1) << ", "
            << quoted(entry.auxText2) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Aux data"), 4)
            << (entry.auxDataValid ? escape(entry.auxData)
                                   : QCoreApplication::translate("LumoHost::TextReportWriter", "invalid"))
            << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Aux flag"), 4)
            << (entry.auxFlag ? "true" : "false") << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "View"), 4) << yesNo(entry.hasView) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Icons"), 4) << yesNo(entry.hasIcon) << ", "
            << QCoreApplication::translate("LumoHost::TextReportWriter", "aux") << " " << yesNo(entry.hasAuxIcon1)
            << ", " << yesNo(entry.hasAuxIcon2) << "\n"
            << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Main manager"))
            << QCoreApplication::translate("LumoHost::TextReportWriter", "%1 getter calls")
                   .arg(report.mainManagerGetterCalls)
            << "\n";
    }
    if (!report.sandbox.isEmpty())
        out << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Sandbox")) << report.sandbox << "\n";
    if (!report.ok)
        out << label(QT_TRANSLATE_NOOP("LumoHost::TextReportWriter", "Error")) << escape(report.error) << " ("
            << LumoPluginHost::reasonKey(report.reason) << ")\n";
    return text;
}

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
        out << "  " << (result.passed ? "PASS" : "FAIL") << "  " << result.name.leftJustified(28) << " "
            << escape(result.reason) << "\n";
    }
    out << "  " << passed << " of " << validation.checks.size() << " checks passed\n\n";
    return text;
}

} // namespace LumoHost

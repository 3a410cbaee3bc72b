// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "junit_report_writer.h"

#include "text_report_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <sys/stat.h>

namespace LumoHost {

namespace {

// Texts from plug-ins may hold characters that XML cannot carry: they go in escaped, as
// in the text report.
void writeFailure(QXmlStreamWriter &xml, const QString &type, const QString &message)
{
    xml.writeStartElement(QStringLiteral("failure"));
    xml.writeAttribute(QStringLiteral("type"), type);
    xml.writeAttribute(QStringLiteral("message"), TextReportWriter::escape(message));
    xml.writeCharacters(TextReportWriter::escape(message));
    xml.writeEndElement();
}

int failures(const PluginValidation &validation)
{
    if (!validation.problem.isOk())
        return 1;
    int failed = 0;
    for (const CheckResult &check : validation.checks)
        failed += check.passed ? 0 : 1;
    return failed;
}

} // namespace

QByteArray JUnitReportWriter::validationDocument(const QVector<PluginValidation> &validations)
{
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    int tests = 0;
    int failed = 0;
    for (const PluginValidation &validation : validations) {
        tests += validation.problem.isOk() ? validation.checks.size() : 1;
        failed += failures(validation);
    }
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral(LUMO_HOST_NAME " --validate"));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failed));
    for (const PluginValidation &validation : validations) {
        const QString file = TextReportWriter::escapeFileName(validation.file);
        const QString suite = TextReportWriter::escapeFileName(QFileInfo(validation.file).fileName());
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), file);
        xml.writeAttribute(QStringLiteral("tests"),
                           QString::number(validation.problem.isOk() ? validation.checks.size() : 1));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(failures(validation)));
        xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
        xml.writeStartElement(QStringLiteral("properties"));
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("level"));
        xml.writeAttribute(QStringLiteral("value"), QString::number(validation.level));
        xml.writeEndElement();
        if (!validation.sandbox.isEmpty()) {
            xml.writeStartElement(QStringLiteral("property"));
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("sandbox"));
            xml.writeAttribute(QStringLiteral("value"), validation.sandbox);
            xml.writeEndElement();
        }
        xml.writeEndElement();
        if (!validation.problem.isOk()) {
            xml.writeStartElement(QStringLiteral("testcase"));
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("load"));
            xml.writeAttribute(QStringLiteral("classname"), suite);
            writeFailure(xml, validation.problem.reasonKey(), validation.problem.message());
            xml.writeEndElement();
        }
        for (const CheckResult &check : validation.checks) {
            xml.writeStartElement(QStringLiteral("testcase"));
            xml.writeAttribute(QStringLiteral("name"), check.name);
            xml.writeAttribute(QStringLiteral("classname"), suite);
            if (check.passed)
                xml.writeTextElement(QStringLiteral("system-out"), TextReportWriter::escape(check.reason));
            else
                writeFailure(xml, check.name, check.reason);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

QString JUnitReportWriter::write(const QString &file, const QVector<PluginValidation> &validations)
{
    const QByteArray document = validationDocument(validations);
    // A regular file is replaced whole or not at all; a link is written through, and a
    // device or pipe is written to directly.
    const QFileInfo info(file);
    const QString target = info.isSymLink() ? info.symLinkTarget() : file;
    struct stat status;
    if (stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size() || !out.flush())
            return out.errorString();
        out.close();
        return out.error() == QFileDevice::NoError ? QString() : out.errorString();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (out.write(document) != document.size() || !out.flush()) {
        const QString failed = out.errorString();
        out.cancelWriting();
        return failed;
    }
    return out.commit() ? QString() : out.errorString();
}

} // namespace LumoHost

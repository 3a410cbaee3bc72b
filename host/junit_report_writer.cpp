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
    // The text goes in twice, as the message attribute and as the element's body. The attributes
    // must be written first, because the stream writer closes the start tag as soon as characters
    // follow.
    xml.writeStartElement(QStringLiteral("failure"));
    xml.writeAttribute(QStringLiteral("type"), type);
    xml.writeAttribute(QStringLiteral("message"), TextReportWriter::escape(message));
    xml.writeCharacters(TextReportWriter::escape(message));
    xml.writeEndElement();
}

int cases(const PluginValidation &validation)
{
    return validation.problem.isOk() ? int(validation.checks.size()) : 1;
}

int failures(const PluginValidation &validation)
{
    // A file that could not be checked counts as one failure, to match the single "load" test case
    // that validationDocument() writes for it. Otherwise each check that did not pass counts: of
    // five checks with two not passed, the result is 2.
    if (!validation.problem.isOk())
        return 1;
    int failed = 0;
    for (const CheckResult &check : validation.checks)
        failed += check.passed ? 0 : 1;
    return failed;
}

qint64 checkingTime(const PluginValidation &validation)
{
    qint64 milliseconds = 0;
    for (const CheckResult &check : validation.checks)
        milliseconds += check.milliseconds;
    return milliseconds;
}

// JUnit's times are in seconds.
QString seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000, 'f', 3);
}

void writeProperty(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), value);
    xml.writeEndElement();
}

// The file's path as each case's class, so that two plug-ins of one name in two folders
// give cases of their own.
void writeSuite(QXmlStreamWriter &xml, const PluginValidation &validation)
{
    const QString file = TextReportWriter::escapeFileName(validation.file);
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), file);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(cases(validation)));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures(validation)));
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), seconds(checkingTime(validation)));
    xml.writeStartElement(QStringLiteral("properties"));
    writeProperty(xml, QStringLiteral("level"), QString::number(validation.level));
    if (!validation.sandbox.isEmpty())
        writeProperty(xml, QStringLiteral("sandbox"), validation.sandbox);
    xml.writeEndElement();
    if (!validation.problem.isOk()) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("load"));
        xml.writeAttribute(QStringLiteral("classname"), file);
        xml.writeAttribute(QStringLiteral("time"), seconds(0));
        writeFailure(xml, validation.problem.reasonKey(), validation.problem.message());
        xml.writeEndElement();
    }
    for (const CheckResult &check : validation.checks) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"), check.name);
        xml.writeAttribute(QStringLiteral("classname"), file);
        xml.writeAttribute(QStringLiteral("time"), seconds(check.milliseconds));
        if (check.passed)
            xml.writeTextElement(QStringLiteral("system-out"), TextReportWriter::escape(check.finding));
        else
            writeFailure(xml, check.reasonKey, check.finding);
        xml.writeEndElement();
    }
    xml.writeEndElement();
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
    qint64 milliseconds = 0;
    for (const PluginValidation &validation : validations) {
        tests += cases(validation);
        failed += failures(validation);
        milliseconds += checkingTime(validation);
    }
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral(LUMO_HOST_NAME " --validate"));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failed));
    xml.writeAttribute(QStringLiteral("time"), seconds(milliseconds));
    for (const PluginValidation &validation : validations)
        writeSuite(xml, validation);
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

QString JUnitReportWriter::write(const QString &file, const QVector<PluginValidation> &validations)
{
    // The whole document is built in memory before the target is opened, so its length can be
    // compared with what was written.
    const QByteArray document = validationDocument(validations);
    // A regular file is replaced whole or not at all; a link is written through, and a
    // device or pipe is written to directly.
    const QFileInfo info(file);
    const QString target = info.isSymLink() ? info.symLinkTarget() : file;
    struct stat status;
    // When stat() fails, as for a file that does not exist yet, status is not read and the path
    // goes to QSaveFile below. A directory is not a regular file either, so it comes in here and
    // ends with the error text of open().
    if (stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size() || !out.flush())
            return out.errorString();
        out.close();
        // Closing can fail as well, so the error is read only after it.
        return out.error() == QFileDevice::NoError ? QString() : out.errorString();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (out.write(document) != document.size() || !out.flush()) {
        // The error text is taken before cancelWriting(), so that nothing done there can replace
        // it. After the cancel the new content can no longer be committed, and an existing file
        // keeps its old content.
        const QString failed = out.errorString();
        out.cancelWriting();
        return failed;
    }
    // Only commit() puts the new content in the target's place; until then it stands in a
    // temporary file.
    return out.commit() ? QString() : out.errorString();
}

} // namespace LumoHost

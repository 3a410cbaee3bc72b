// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// lumo-host --show in a real X server (Xvfb, started here): the window opens, a capture
// of the display shows the same home page as the offscreen screenshot, and the window
// closes by itself with --quit-after; a plug-in that took the host down in process is not
// shown.

#include "program_run.h"

#include <QtTest>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const char modulePath[] = PLUGIN_FILE;

// Where in shown the whole of page stands, or a null point.
QPoint find(const QImage &shown, const QImage &page)
{
    for (int y = 0; y + page.height() <= shown.height() && y < 64; ++y) {
        for (int x = 0; x + page.width() <= shown.width() && x < 64; ++x) {
            int differing = 0;
            for (int row = 0; row < page.height() && differing <= page.width() * page.height() / 50; row += 2) {
                for (int column = 0; column < page.width(); column += 2)
                    differing += shown.pixel(x + column, y + row) != page.pixel(column, row) ? 1 : 0;
            }
            // A few pixels of text may be drawn a shade apart on another platform.
            if (differing <= page.width() * page.height() / 4 / 50)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

} // namespace

class TestLumoHostShow : public QObject
{
    Q_OBJECT

private slots:
    void windowShowsTheHomePage();
    void refusesWhatTookTheHostDown();
};

void TestLumoHostShow::windowShowsTheHomePage()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString png = scratch.filePath("offscreen.png");
    const ProgramRun::Result drawn = ProgramRun::host({"--screenshot", png, QString::fromUtf8(modulePath)})
                                         .set("QT_QPA_PLATFORM", "offscreen")
                                         .run();
    QVERIFY(!drawn.cutShort);
    QCOMPARE(drawn.exitCode, 0);
    const QImage page = QImage(png).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!page.isNull());

    // The display, looked at while the host runs, until it shows the page.
    QPoint at(-1, -1);
    QElapsedTimer clock;
    clock.start();
    const auto lookAtTheDisplay = [&](pid_t) {
        if (at.x() < 0 && clock.elapsed() < 3500) {
            const QImage display
                = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            at = find(display, page);
        }
        return true;
    };
    // The page is a picture in a widget: no OpenGL, whose Mesa set-up keeps buffers that
    // the sanitizer build would report.
    const ProgramRun::Result shown = ProgramRun::host({"--show", "--quit-after", "4000", QString::fromUtf8(modulePath)})
                                         .set("QT_XCB_GL_INTEGRATION", "none")
                                         .watch(100, lookAtTheDisplay)
                                         .run();
    QVERIFY2(at.x() >= 0, "the display never showed the home page");

    // The window closes by itself, and the host reports success.
    QVERIFY(!shown.cutShort);
    QVERIFY(shown.finished);
    QVERIFY2(shown.exitCode == 0, shown.err.constData());
    QVERIFY2(shown.err.isEmpty(), shown.err.constData());
}

void TestLumoHostShow::refusesWhatTookTheHostDown()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString state = scratch.filePath("state");
    const QString crashing = QStringLiteral(FIXTURE_DIR "/libabort_in_create_ui_plugin.so");
    const ProgramRun::Result down = ProgramRun::host({"--lang", "C", "--in-process", crashing})
                                        .set("QT_QPA_PLATFORM", "offscreen")
                                        .set("XDG_STATE_HOME", state)
                                        .run();
    QVERIFY2(!down.cutShort && !down.finished, down.err.constData());

    // The crash journal of that run: --show refuses it too, and shows the rest.
    const ProgramRun::Result shown
        = ProgramRun::host({"--lang", "C", "--show", "--quit-after", "0", crashing, QString::fromUtf8(modulePath)})
              .set("QT_XCB_GL_INTEGRATION", "none")
              .set("XDG_STATE_HOME", state)
              .run();
    QVERIFY(!shown.cutShort);
    QVERIFY2(shown.finished && shown.exitCode == 1, shown.err.constData());
    QVERIFY2(shown.err.contains(crashing.toUtf8() + ": it took the host down in CreateUI in an earlier run"),
             shown.err.constData());
    QVERIFY2(shown.out.contains("Plug-ins: 2, fine: 1, failed: 1 (crashed-before: 1)"), shown.out.constData());
}

// Starts Xvfb on a display number that is free, and waits for its socket; the server's
// process, or -1 when none would start.
pid_t startServer(QByteArray *display)
{
    for (int number = 90; number < 190; ++number) {
        const QByteArray name = QByteArray::number(number);
        if (access(("/tmp/.X" + name + "-lock").constData(), F_OK) == 0
            || access(("/tmp/.X11-unix/X" + name).constData(), F_OK) == 0)
            continue;
        const pid_t server = fork();
        if (server == 0) {
            const QByteArray argument = ":" + name;
            execlp("Xvfb", "Xvfb", argument.constData(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        if (server < 0)
            return -1;
        // Ready once its socket is there to connect to; gone if another took the number.
        const QByteArray socket = "/tmp/.X11-unix/X" + name;
        for (int wait = 0; wait < 200; ++wait) {
            if (access(socket.constData(), F_OK) == 0) {
                *display = ":" + name;
                return server;
            }
            if (waitpid(server, nullptr, WNOHANG) == server)
                break;
            usleep(50 * 1000);
        }
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    return -1;
}

int main(int argc, char **argv)
{
    QByteArray display;
    const pid_t server = startServer(&display);
    if (server < 0) {
        std::fputs("FAIL: Xvfb did not start\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");

    int result;
    {
        QGuiApplication app(argc, argv);
        TestLumoHostShow test;
        result = QTest::qExec(&test, argc, argv);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}

#include "tst_lumo_host_show.moc"

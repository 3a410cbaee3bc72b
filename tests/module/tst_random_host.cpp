// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

// Long random host sequences against the real module, checked against a model.
// LUMO_RANDOM_SEED, LUMO_RANDOM_SEQUENCES and LUMO_RANDOM_STEPS replay or lengthen a run.

#include "random_host/random_host_driver.h"

#include <QtTest>

#include <QPluginLoader>

namespace {

// An unset variable, or one that is not wholly a decimal number, leaves ok false and gives the
// fallback. A plain "0" parses, so zero is taken as a setting and not as a missing one.
qulonglong setting(const char *name, qulonglong fallback)
{
    bool ok = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

class TestRandomHost : public QObject
{
    Q_OBJECT

private slots:
    void sequences();
};

void TestRandomHost::sequences()
{
    const qulonglong firstSeed = setting("LUMO_RANDOM_SEED", 20261222);
    const qulonglong sequences = setting("LUMO_RANDOM_SEQUENCES", 2000);
    const int steps = int(setting("LUMO_RANDOM_STEPS", 100));

    QPluginLoader loader(QString::fromUtf8(PLUGIN_FILE));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    RandomHostDriver driver(loader);
    qulonglong totalSteps = 0;
    for (qulonglong sequence = 0; sequence < sequences; ++sequence) {
        // Seeds count up from the first, so with the default seed 20261222 the sequence of index 7
        // draws from 20261229. The new source in each round keeps its draws independent of how
        // much earlier sequences consumed.
        const qulonglong seed = firstSeed + sequence;
        SeededSource source(seed);
        const RandomHostDriver::Outcome outcome = driver.play(source, steps);
        totalSteps += qulonglong(outcome.steps);
        // An empty failure text means the sequence passed. Otherwise the macro returns from the
        // test, so the first failing sequence ends the run.
        QVERIFY2(outcome.failure.empty(),
                 qPrintable(QString("seed %1 (replay with LUMO_RANDOM_SEED=%1 LUMO_RANDOM_SEQUENCES=1), "
                                    "step %2: %3")
                                .arg(seed)
                                .arg(outcome.steps)
                                .arg(QString::fromStdString(outcome.failure))));
    }
    qInfo("%llu sequences, %llu steps, seeds %llu to %llu", sequences, totalSteps, firstSeed,
          firstSeed + sequences - 1);
    // Unloading succeeds only if no other QPluginLoader still holds the module.
    QVERIFY(loader.unload());
}

QTEST_GUILESS_MAIN(TestRandomHost)
#include "tst_random_host.moc"

# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The test command's plan, which scripts/test.sh runs from the source tree under one job
# server: five configurations, each configured, built and then tested, every compile and
# every test a job of its own, so that no core waits while any work is ready. A
# configuration's tests are the ones CTest lists in its tree once it is built, each run by
# its own ctest; the Qt 6 tests wait for the Qt 5 build as well, whose host and module they
# run. Each tree is built by make, whose recursive builds share the job server. The Debian
# packages, the longest chain, are built from the start, beside the Qt 5 build; their test,
# a test of the Qt 5 tree, checks those packages once both are done. The other builds wait
# for the Qt 5 build and fill the cores beside the Qt 5 tests.

JOB = sh scripts/test_job.sh run
TESTS = sh scripts/test_job.sh tests
LOGS = build-jobs
GENERATOR = -G "Unix Makefiles"

# The release builds take every test tool, so that no test is left out for a missing one.
RELEASE = -DCMAKE_BUILD_TYPE=Release -DLUMO_REQUIRE_TEST_TOOLS=ON
# The sanitizer builds at -O1 -g1: every report still names file and line, and their
# compiles take about a third less time than at -O2 -g.
SANITIZED = -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DLUMO_SANITIZE=ON

# The Qt 5 tree's module and host, for the Qt 6 tests (read once the Qt 5 tree is configured).
qt5_libdir = $(shell sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' build/CMakeCache.txt)
QT5_OTHER = -DLUMO_OTHER_QT_MODULE="$(CURDIR)/build/$(qt5_libdir)/lumo/plugins/libAlarmManagerUI.so" \
            -DLUMO_OTHER_QT_HOST="$(CURDIR)/build/bin/lumo-host"

all: tests-debian tests-qt5 tests-qt6 tests-asan tests-qt6-asan tests-fuzz

# build/: Qt 5, release, with valgrind's memcheck, the install and the Debian packages.
configure-qt5:
	@$(JOB) "Qt 5 configure" . cmake -S . -B build $(GENERATOR) $(RELEASE) -DLUMO_QT_MAJOR=5
build-qt5: configure-qt5
	@$(JOB) "Qt 5 build" . $(MAKE) -C build
tests-qt5: build-qt5
	@$(TESTS) "Qt 5" build --except debian_packages >$(LOGS)/tests-qt5.mk
	@$(MAKE) -f $(LOGS)/tests-qt5.mk

# The Debian packages, built in build-deb/ by the script that their test runs otherwise.
# debhelper runs make of its own, outside the job server, on as many cores as there are.
build-debian:
	@$(JOB) "Debian packages build" . env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
	    sh tests/packaging/build_debian_packages.sh . build-deb
tests-debian: build-debian build-qt5
	@$(TESTS) "Debian packages" build -R '^debian_packages$$' >$(LOGS)/tests-debian.mk
	@LUMO_DEBIAN_PACKAGES="$(CURDIR)/build-deb" $(MAKE) -f $(LOGS)/tests-debian.mk

# build-qt6/: Qt 6, release, whose tests also run each major's host on the other's module.
configure-qt6: configure-qt5
	@$(JOB) "Qt 6 configure" . cmake -S . -B build-qt6 $(GENERATOR) $(RELEASE) -DLUMO_QT_MAJOR=6 $(QT5_OTHER)
build-qt6: configure-qt6 | build-qt5
	@$(JOB) "Qt 6 build" . $(MAKE) -C build-qt6
tests-qt6: build-qt6 build-qt5
	@$(TESTS) "Qt 6" build-qt6 >$(LOGS)/tests-qt6.mk
	@$(MAKE) -f $(LOGS)/tests-qt6.mk

# build-asan/, build-qt6-asan/: AddressSanitizer and UndefinedBehaviorSanitizer, leak
# detection on; any report fails its test.
configure-asan:
	@$(JOB) "Qt 5 ASan configure" . cmake -S . -B build-asan $(GENERATOR) $(SANITIZED) -DLUMO_QT_MAJOR=5 \
	    -DLUMO_REQUIRE_TEST_TOOLS=ON
build-asan: configure-asan | build-qt5
	@$(JOB) "Qt 5 ASan build" . $(MAKE) -C build-asan
tests-asan: build-asan
	@$(TESTS) "Qt 5 ASan" build-asan >$(LOGS)/tests-asan.mk
	@$(MAKE) -f $(LOGS)/tests-asan.mk

configure-qt6-asan:
	@$(JOB) "Qt 6 ASan configure" . cmake -S . -B build-qt6-asan $(GENERATOR) $(SANITIZED) -DLUMO_QT_MAJOR=6 \
	    -DLUMO_REQUIRE_TEST_TOOLS=ON
build-qt6-asan: configure-qt6-asan | build-qt5
	@$(JOB) "Qt 6 ASan build" . $(MAKE) -C build-qt6-asan
tests-qt6-asan: build-qt6-asan
	@$(TESTS) "Qt 6 ASan" build-qt6-asan >$(LOGS)/tests-qt6-asan.mk
	@$(MAKE) -f $(LOGS)/tests-qt6-asan.mk

# build-fuzz/: clang's libFuzzer, the random host and the ELF reader as fuzz targets, built
# and run alone.
configure-fuzz:
	@$(JOB) "fuzz configure" . env CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) $(SANITIZED) -DLUMO_FUZZ=ON
build-fuzz: configure-fuzz | build-qt5
	@$(JOB) "fuzz build" . $(MAKE) -C build-fuzz fuzz_random_host fuzz_elf_file
tests-fuzz: build-fuzz
	@$(TESTS) "fuzz" build-fuzz -R '^fuzz_' >$(LOGS)/tests-fuzz.mk
	@$(MAKE) -f $(LOGS)/tests-fuzz.mk

.PHONY: all build-debian tests-debian configure-qt5 build-qt5 tests-qt5 configure-qt6 build-qt6 tests-qt6 \
        configure-asan build-asan tests-asan configure-qt6-asan build-qt6-asan tests-qt6-asan configure-fuzz \
        build-fuzz tests-fuzz

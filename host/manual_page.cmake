# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Writes the manual page OUT from the configured page IN, its list of checks as the host
# HOST prints it (--validate --list --roff), so that the page lists what the code checks.
# In a sanitizer build the host is no test here: what Qt's platform keeps at exit is the
# tests' to judge, with their suppressions, not the page's build.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        "${HOST}" --validate --list --roff
    OUTPUT_VARIABLE checks
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR checks STREQUAL "")
    message(FATAL_ERROR "${HOST} --validate --list --roff failed (${status}): ${errors}")
endif()
file(READ "${IN}" page)
string(STRIP "${checks}" checks)
string(REPLACE "@LUMO_HOST_CHECKS@" "${checks}" page "${page}")
file(WRITE "${OUT}" "${page}")

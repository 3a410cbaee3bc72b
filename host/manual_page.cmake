# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Writes the manual page OUT from the configured page IN, its list of checks as the host
# HOST prints it (--validate --list --roff), so that the page lists what the code checks.
# A sanitizer build's host reports at its exit what Qt's offscreen platform keeps, as in the
# tests, which suppress it alike.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/lsan.supp:print_suppressions=0"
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

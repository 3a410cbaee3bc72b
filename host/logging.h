#pragma once

#include <QLoggingCategory>

/** The host's own diagnostics: off by default, on with --verbose or QT_LOGGING_RULES="lumo.host.debug=true". */
Q_DECLARE_LOGGING_CATEGORY(lcHost)

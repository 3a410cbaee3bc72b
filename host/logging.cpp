#include "logging.h"

// Messages below warnings are off unless asked for.
Q_LOGGING_CATEGORY(lcHost, "lumo.host", QtWarningMsg)

#pragma once

#include <QtGlobal>

#if defined(LUMOGUI_LIBRARY)
#define LUMOGUI_EXPORT Q_DECL_EXPORT
#else
#define LUMOGUI_EXPORT Q_DECL_IMPORT
#endif

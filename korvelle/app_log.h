#pragma once
// The main program's diagnostic lines (stderr through Qt's logging).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKorvelle)

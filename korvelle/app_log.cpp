/*
 * Defines the main program's logging category, with info messages and above enabled by default.
 */
#include "korvelle/app_log.h"

Q_LOGGING_CATEGORY(lcKorvelle, "korvelle.app", QtInfoMsg)

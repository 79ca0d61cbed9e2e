#pragma once

#include <QString>

#include <functional>

namespace rl {

/// Marker files of the start-up; only their presence (or modification time) counts.
inline const QString kSurveyMarkerFile = QStringLiteral("survey.rl");               // per-user folder
inline const QString kWelcomeMarkerFile = QStringLiteral("Welcome.rl");             // per-user folder, any case
inline const QString kLastUpdateCheckFile = QStringLiteral("LastUpdateCheck.date"); // all-users folder

/// The head of a start-up in the trace log: a ruled title, the command line, and the first steps.
void TraceStartBanner(const QString& commandLine);

/// Creates the default agent profile "AC000000.def" from the current settings when the all-users
/// folder has none (an existing one is left as it is, and so is anything else in its place, which
/// the load then reports as it reports an unreadable profile), then loads it as the current
/// display settings. Returns what the load returned. Throws RunlineError when the profile cannot
/// be written.
bool PrepareDefaultAgentProfile();

/// Whether this start shows the survey prompt: a draw of 0 to 8 from the random seam gives 0 or 1
/// (two starts in nine) and "survey.rl" is missing.
bool SurveyPromptDue();

/// The survey prompt. On Yes "survey.rl" is created, so the prompt never comes back, and the
/// survey page is opened. Returns true on Yes.
bool AskForSurvey(const QString& surveyAddress);

/// Whether the update check runs this start: UPDATECHECKFREQUENCY is above 0 and
/// "LastUpdateCheck.date" is missing or was last renewed at least 7 x UPDATECHECKFREQUENCY
/// calendar days ago.
bool UpdateCheckDue();

/// Runs the update check and renews "LastUpdateCheck.date" (also when the check found nothing or
/// failed, so the next check waits the full period). Returns the new version's text, empty when
/// there is none.
QString RunUpdateCheck(const std::function<QString()>& updateAvailable);

/// Whether the welcome dialog is suppressed: the marker (any case) is in the per-user folder.
bool WelcomeSuppressed();

/// The shut-down's work that needs no main window: trace it, close every other window, close the
/// trace log and wait a moment. The main window then closes itself and the program ends.
void TidyUpBeforeExit(const QString& mainFormName);

} // namespace rl

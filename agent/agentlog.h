#pragma once

#include <QString>

// The agent's debug log: written only when the agent was started with /DEBUG, one line per step
// of the poll. The fetch writes into it from its own thread, so every call is thread-safe.

namespace rl::agent {

enum class AgentLogOpen { Opened, HeldByAnotherAgent, Refused };

/// Creates the log anew (an earlier log of the same name is emptied) and turns logging on. When
/// another agent holds the file open, or the name is a symbolic link or no file can be made,
/// logging stays off and nothing is shown; the result tells which.
AgentLogOpen OpenAgentLog(const QString& path);

/// When logging is on: "dd/mm/yyyy hh:mm:ss - " + text + CR LF, written and flushed at once.
void WriteAgentLog(const QString& text);

/// Closes the log; logging is off afterwards.
void CloseAgentLog();

bool AgentLogOn();

/// One log line as written ("dd/mm/yyyy hh:mm:ss - text").
QString agentLogLine(const QString& text);

} // namespace rl::agent

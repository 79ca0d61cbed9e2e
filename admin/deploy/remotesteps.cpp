#include "admin/deploy/remotesteps.h"

#include "admin/deploy/statusgrid.h"

namespace rl {

// The steps' bodies follow; until then each reports a failure so a caller never sees success.

bool CheckAvailability(StatusGrid&, int, const RunOptions&, const CancelFlag&) { return false; }
qint32 ConnectToMachine(StatusGrid&, int, const RunOptions&, const CancelFlag&) { return 1; }
qint32 MapDrive(const QString&, const RunOptions&) { return 1; }
qint32 UnMapDrive(StatusGrid&, int) { return 0; }
qint32 CopyAgent(StatusGrid&, int, const RunOptions&, const CancelFlag&) { return 1; }
qint32 PerformAgentOperation(StatusGrid&, int, const RunOptions&, const CancelFlag&) { return 1; }

} // namespace rl

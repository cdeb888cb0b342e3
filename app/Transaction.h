// The one shape in which the program opens a transaction: work, commit, and on any failure a
// rollback that leaves the connection with no transaction open, the caller's lists put back, and
// the failure reported.
#pragma once

#include "SysUtils.h"

#include <functional>

class TADOConnection;

// Runs `work` inside a new transaction of `connection` (a save point when one is open already) and
// commits it. When `work` or the commit fails, the transaction is rolled back, `undo` puts the
// caller's lists back and the failure is raised again as it was. A rollback or an `undo` that fails
// too is logged.
void RunInTransaction(TADOConnection* connection, const std::function<void()>& work,
                      const std::function<void()>& undo = {});

// Commits the transaction `connection` is in, or, when the commit fails, rolls it back. Answers the
// reason of the failure (the rollback's added), empty when committed.
String CommitOrRollBack(TADOConnection* connection);

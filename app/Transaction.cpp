#include "Transaction.h"

#include "ADODB.h"
#include "Log.h"

namespace {

TLogChannel LogTransaction("transaction");

// Rolls back the innermost transaction of `connection`; answers why that failed, empty when it did
// not. A transaction the database ended already (a failed statement can end it) needs no rollback.
String RollBack(TADOConnection* connection, int level) {
    if (!connection->InTransaction() || connection->TransactionLevel() < level) return String();
    try {
        connection->RollbackTrans();
        return String();
    } catch (const std::exception& e) {
        VLOG_ERROR(LogTransaction, "rollback failed: %s", e.what());
        return e.what();
    }
}

void PutBack(const std::function<void()>& undo) {
    if (!undo) return;
    try {
        undo();
    } catch (const std::exception& e) {
        VLOG_WARN(LogTransaction, "putting the lists back after a failed transaction: %s", e.what());
    }
}

}  // namespace

void RunInTransaction(TADOConnection* connection, const std::function<void()>& work,
                      const std::function<void()>& undo) {
    const int level = connection->BeginTrans();
    try {
        work();
        connection->CommitTrans();
    } catch (...) {
        RollBack(connection, level);
        PutBack(undo);
        throw;
    }
}

String CommitOrRollBack(TADOConnection* connection) {
    const int level = connection->TransactionLevel();
    try {
        connection->CommitTrans();
        return String();
    } catch (const std::exception& e) {
        String failure = e.what();
        const String rollback = RollBack(connection, level);
        if (!rollback.empty()) failure += "; " + rollback;
        return failure;
    }
}

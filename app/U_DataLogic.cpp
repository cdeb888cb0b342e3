#include "U_DataLogic.h"

#include "ADODB.h"
#include "ADODialect.h"
#include "Lists.h"
#include "Log.h"
#include "Transaction.h"

String BuildConnectionString(const String& programFolder, const String& dbPath) {
    const String head = "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=";
    const String tail = String("Jet OLEDB:Database Password=") + kDatabasePassword;
    if (dbPath.empty()) return head + programFolder + "DataBase\\Custom.mdb;" + "Persist Security Info=False;" + tail;
    return head + dbPath + ";Persist Security Info=False;" + tail;
}

void OpenQuery(TADOQuery* query, const String& sql) {
    query->Close();
    query->SQL()->Clear();
    query->SQL()->Add(sql);
    query->Open();
}

void ExecQuery(TADOQuery* query, const String& sql) {
    query->Close();
    query->SQL()->Clear();
    query->SQL()->Add(sql);
    query->ExecSQL();
}

namespace {

// Runs `replace` while the database file cannot be taken by another writer: a read transaction
// holds the file's shared lock (waiting the busy time for it) until `replace` is done. Inside a
// transaction of the connection the lock is held already. Nothing is written, so a commit that fails
// after `replace` loses nothing: it is rolled back and logged, and the rows read stay.
template <class F>
void WithReadLock(TADOConnection* connection, F replace) {
    if (!connection || !connection->Connected() || connection->InTransaction()) {
        replace();
        return;
    }
    bool replaced = false;
    try {
        RunInTransaction(connection, [&] {
            connection->Database().Execute("select count(*) from sqlite_master");
            replace();
            replaced = true;
        });
    } catch (const std::exception& e) {
        if (!replaced) throw;
        VLOG_WARN(LogData, "ending the read lock of a list: %s", e.what());
    }
}

}  // namespace

void RefillQuery(TADOQuery* query, const String& sql) {
    TADOConnection* connection = query->Connection();
    if (!query->Active() || !connection || !connection->Connected()) {
        OpenQuery(query, sql);
        return;
    }
    WithReadLock(connection, [&] { query->ReopenWith(sql); });
}

void RereadQuery(TADOQuery* query, const String& keyField) {
    if (!query->Active()) return;
    TField* key = query->FindField(keyField);
    const Variant current = key && !query->IsEmpty() ? key->AsVariant() : Variant();
    WithReadLock(query->Connection(), [&] { query->Requery(); });
    if (key && !VarIsEmpty(current) && !VarIsNull(current)) query->Locate(keyField, current, TLocateOptions());
}

String QuotedSql(const String& value) { return sqldialect::QuotedSqlText(value); }

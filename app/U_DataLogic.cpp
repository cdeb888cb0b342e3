#include "U_DataLogic.h"

#include "ADODB.h"
#include "ADODialect.h"
#include "Lists.h"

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
// transaction of the connection the lock is held already.
template <class F>
void WithReadLock(TADOConnection* connection, F replace) {
    if (!connection || !connection->Connected() || connection->InTransaction()) {
        replace();
        return;
    }
    connection->BeginTrans();
    try {
        connection->Database().Execute("select count(*) from sqlite_master");
        replace();
    } catch (...) {
        try {
            connection->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    try {
        connection->CommitTrans();  // a read transaction: nothing to write
    } catch (...) {
    }
}

}  // namespace

void RefillQuery(TADOQuery* query, const String& sql) {
    TADOConnection* connection = query->Connection();
    if (!query->Active() || !connection || !connection->Connected()) {
        OpenQuery(query, sql);
        return;
    }
    // A statement the database refuses fails here, before anything is closed.
    connection->Database().Prepare(sqldialect::AnalyseStatement(sql).text);
    WithReadLock(connection, [&] {
        const String previous = query->SQL()->Text();
        try {
            OpenQuery(query, sql);
        } catch (...) {
            if (!query->Active()) {
                try {
                    query->SQL()->SetText(previous);
                    query->Open();
                } catch (...) {
                }
            }
            throw;
        }
    });
}

void RereadQuery(TADOQuery* query, const String& keyField) {
    if (!query->Active()) return;
    TField* key = query->FindField(keyField);
    const Variant current = key && !query->IsEmpty() ? key->AsVariant() : Variant();
    WithReadLock(query->Connection(), [&] { query->Requery(); });
    if (key && !VarIsEmpty(current) && !VarIsNull(current)) query->Locate(keyField, current, TLocateOptions());
}

String QuotedSql(const String& value) { return sqldialect::QuotedSqlText(value); }

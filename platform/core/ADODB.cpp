/*
 * Connects an ADO-style data-access layer to SQLite. TADOConnection reads a connection string,
 * opens the database file, and maps nested BeginTrans/CommitTrans/RollbackTrans onto BEGIN plus
 * numbered savepoints. TADOQuery runs its SQL through the dialect analyser and binds named
 * parameters from a master dataset's fields or from its own parameter list. It loads the rows into
 * the dataset's store, and when the statement reads one rowid table it writes edits back by rowid.
 * Each written row must still hold exactly the values that were read, or the write raises a row
 * conflict. Queries register with their connection, so closing or destroying the connection closes
 * or detaches them first. RegisterDataClasses publishes the classes and their streamable
 * properties once per program.
 */
#include "ADODB.h"

#include "ADODialect.h"
#include "Encoding.h"
#include "Lists.h"
#include "TypeRegistry.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using dbstore::Cell;
using dbstore::CellKind;

namespace {

// Wraps a name in double quotes and doubles each embedded quote, so a"b becomes "a""b". Every
// table and column name spliced into SQL in this file goes through here.
String QuoteIdent(const String& name) {
    String quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// Binds a stored cell to the 1-based parameter index according to its kind. SQLITE_TRANSIENT makes
// SQLite copy text and blob bytes, so the binding does not depend on the cell's bytes outliving
// this call.
void BindCell(SqliteStatement& statement, int index, const Cell& cell) {
    sqlite3_stmt* stmt = statement.Handle();
    switch (cell.kind) {
    case CellKind::Null: sqlite3_bind_null(stmt, index); break;
    case CellKind::Integer: sqlite3_bind_int64(stmt, index, cell.integer); break;
    case CellKind::Real: sqlite3_bind_double(stmt, index, cell.real); break;
    case CellKind::Text:
        sqlite3_bind_text64(stmt, index, cell.bytes.data(), cell.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case CellKind::Blob:
        sqlite3_bind_blob64(stmt, index, cell.bytes.data(), cell.bytes.size(), SQLITE_TRANSIENT);
        break;
    }
}

// Binds a Variant by its type. Empty and Null bind NULL, the integer types bind 64-bit, booleans
// bind 1 or 0, and currency binds as a double. Dates bind as text, and any other type binds its
// string form.
void BindVariant(SqliteStatement& statement, int index, const Variant& value) {
    sqlite3_stmt* stmt = statement.Handle();
    switch (VarType(value)) {
    case varEmpty:
    case varNull:
        sqlite3_bind_null(stmt, index);
        break;
    case varSmallint:
    case varInteger:
    case varInt64:
        sqlite3_bind_int64(stmt, index, value.AsInt64());
        break;
    case varBoolean:
        sqlite3_bind_int(stmt, index, value.AsBoolean() ? 1 : 0);
        break;
    case varDouble:
        sqlite3_bind_double(stmt, index, value.AsDouble());
        break;
    case varCurrency:
        sqlite3_bind_double(stmt, index, value.AsCurrency().ToDouble());
        break;
    case varDate: {
        const TDateTime date = value.AsDateTime();
        // For example, a date of the third of March at half past two in the afternoon binds as a
        // text such as 2024-03-03 14:30:00, seconds included.
        const String text = FormatDateTime("yyyy-mm-dd hh:nn:ss", date);
        sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    default: {
        const String text = value.AsString();
        sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

String Upper(const String& s) { return UpperCase(s); }

// Field type of a declared column type.
TColumnDef ColumnFromDeclaration(const String& name, const char* declared) {
    // The declaration is trimmed and upper-cased, and numbers in parentheses are split off. The
    // bare word is first matched exactly against groups, then by substrings, and otherwise falls
    // back to ftFloat. For example, "varchar(40)" gives VARCHAR with n1=40, so ftString size 40.
    // "decimal(10, 2)" gives ftBCD with precision 10 and size 2. "unsigned big int" matches no
    // group exactly but contains INT, so it becomes ftInteger.
    TColumnDef column;
    column.name = name;
    String decl = Upper(Trim(declared ? declared : ""));
    int n1 = 0, n2 = 0;
    const std::size_t paren = decl.find('(');
    if (paren != String::npos) {
        // Reads up to two numbers after the parenthesis; any that are missing stay 0. "(40)" gives
        // n1=40 and n2=0.
        std::sscanf(decl.c_str() + paren + 1, "%d , %d", &n1, &n2);
        decl = Trim(decl.substr(0, paren));
    }
    // Compares whole words, so "VARCHAR2" matches no group here and only reaches the substring
    // tests below.
    auto is = [&](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&](const char* w) { return decl == w; });
    };
    if (is({"INTEGER", "INT", "LONG", "SMALLINT", "TINYINT", "BYTE", "SHORT", "MEDIUMINT"})) {
        column.type = ftInteger;
    } else if (is({"BIGINT", "INT64", "LARGEINT"})) {
        column.type = ftLargeint;
    } else if (is({"COUNTER", "AUTOINCREMENT", "AUTOINC"})) {
        column.type = ftAutoInc;
    } else if (is({"TEXT", "NVARCHAR", "NCHAR", "NATIONAL CHARACTER", "CHARACTER VARYING", "WCHAR"})) {
        column.type = ftWideString;
        // A text column without a length gets size 255.
        column.size = n1 > 0 ? n1 : 255;
    } else if (is({"VARCHAR", "CHAR", "STRING", "CHARACTER"})) {
        column.type = ftString;
        column.size = n1 > 0 ? n1 : 255;
    } else if (is({"LONGTEXT", "MEMO", "CLOB", "NTEXT", "LONGCHAR", "NOTE"})) {
        column.type = ftMemo;
    } else if (is({"BOOLEAN", "BOOL", "BIT", "YESNO", "LOGICAL"})) {
        column.type = ftBoolean;
    } else if (is({"FLOAT", "DOUBLE", "DOUBLE PRECISION", "REAL", "SINGLE", "NUMBER"})) {
        column.type = ftFloat;
    } else if (is({"CURRENCY", "MONEY"})) {
        column.type = ftCurrency;
    } else if (is({"DECIMAL", "NUMERIC", "DEC"})) {
        column.type = ftBCD;
        // Precision defaults to 19 when no number was given. The scale goes into size and is 0
        // when only one number was given.
        column.precision = n1 > 0 ? n1 : 19;
        column.size = n2;
    } else if (is({"DATETIME", "DATE", "TIME", "TIMESTAMP"})) {
        column.type = decl == "DATE" ? ftDateTime : (decl == "TIME" ? ftTime : ftDateTime);
    } else if (is({"BLOB", "BINARY", "VARBINARY", "IMAGE", "LONGBINARY", "GENERAL", "OLEOBJECT"})) {
        column.type = ftBlob;
    } else if (decl.find("INT") != String::npos) {
        column.type = ftInteger;
    } else if (decl.find("CHAR") != String::npos || decl.find("CLOB") != String::npos ||
               decl.find("TEXT") != String::npos) {
        column.type = ftWideString;
        column.size = n1 > 0 ? n1 : 255;
    } else if (decl.find("BLOB") != String::npos) {
        column.type = ftBlob;
    } else {
        // Any other declaration becomes ftFloat, including an empty or missing one (an expression
        // column, or a column declared without a type).
        column.type = ftFloat;
    }
    return column;
}

}  // namespace

// --- Row conflicts -------------------------------------------------------------------------------

ERowConflictError::ERowConflictError(TRowConflict kind, const String& table)
    : EADOError(RowConflictMessage(kind)), Kind(kind), Table(table),
      Detail("The row of table '" + table + "' was " + (kind == TRowConflict::Deleted ? "deleted" : "changed") +
             " by another connection since it was read; nothing was written.") {}

// Builds the user-facing message for the exception, chosen by conflict kind and followed by a
// common tail. ERowConflictError passes it to its base and keeps a separate English Detail naming
// the table.
String RowConflictMessage(TRowConflict kind) {
    return String(kind == TRowConflict::Deleted ? "这条记录已被其他操作员删除" : "这条记录已被其他操作员修改") +
           "，这次操作没有写入数据库。请刷新后再试。";
}

// --- Connection strings --------------------------------------------------------------------------

std::vector<TConnectionStringPart> ParseConnectionString(const String& text) {
    // Splits text into key=value pairs separated by ';', skipping blanks and empty segments; empty
    // text gives an empty vector. Quoted values may contain ';' and doubled quotes; unquoted
    // values are trimmed. For example, Provider=X; Data Source="a;b.db" gives the pairs (Provider,
    // X) and (Data Source, a;b.db).
    std::vector<TConnectionStringPart> parts;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ';' || std::isspace(static_cast<unsigned char>(text[i])))) ++i;
        if (i >= n) break;
        const std::size_t equals = text.find('=', i);
        const std::size_t semicolon = text.find(';', i);
        // A segment without '=', or one where ';' comes before '=', is rejected. "abc;x=1" throws,
        // quoting at most 40 characters from the bad spot.
        if (equals == String::npos || (semicolon != String::npos && semicolon < equals))
            throw EADOError("The connection string is not valid near \"" + text.substr(i, 40) +
                            "\": a key=value pair was expected.");
        TConnectionStringPart part;
        // The key is trimmed but otherwise kept as written; callers compare keys
        // case-insensitively.
        part.key = Trim(text.substr(i, equals - i));
        i = equals + 1;
        while (i < n && text[i] == ' ') ++i;
        // A value that opens with ' or " runs to the matching closing quote. Anything after the
        // closing quote, up to the next ';', is then skipped.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote inside the value stands for one quote character, so 'it''s'
                    // reads as it's.
                    if (i + 1 < n && text[i + 1] == quote) {
                        part.value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part.value += text[i++];
            }
            while (i < n && text[i] != ';') ++i;
        } else {
            // An unquoted value runs to the next ';', or to the end of the text, and is trimmed.
            const std::size_t end = text.find(';', i);
            part.value = Trim(text.substr(i, end == String::npos ? String::npos : end - i));
            i = end == String::npos ? n : end;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// Returns the value of the first pair whose key matches case-insensitively, or an empty string
// when none does. Malformed text throws just as the parser does.
String ConnectionStringValue(const String& text, const String& key) {
    for (const TConnectionStringPart& part : ParseConnectionString(text))
        if (SameText(part.key, key)) return part.value;
    return String();
}

// --- TADOConnection ------------------------------------------------------------------------------

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

// Detaches every registered query before closing the database, so no query is left pointing at
// this connection. The loop walks a copy, so changes to dataSets_ made during the calls cannot
// disturb it.
TADOConnection::~TADOConnection() {
    for (TADOQuery* query : std::vector<TADOQuery*>(dataSets_)) query->DetachConnection();
    dataSets_.clear();
    db_.Close();
}

// Setting the same text is a no-op even while connected; any other text is refused while the
// connection is open.
void TADOConnection::SetConnectionString(const String& text) {
    if (text == connectionString_) return;
    if (Connected()) throw EADOError("The connection string cannot change while the connection is open.");
    connectionString_ = text;
}

// While the component is being streamed in, only the wanted state is stored. Loaded opens the
// connection afterwards, once the connection string and the other properties have been read.
void TADOConnection::SetConnected(bool connected) {
    if (ComponentState() & csLoading) {
        streamedConnected_ = connected;
        return;
    }
    if (connected)
        Open();
    else
        Close();
}

// Opens at most once per streamed Connected=true, clearing the flag before Open so a failed open
// does not stay pending.
void TADOConnection::Loaded() {
    inherited::Loaded();
    if (streamedConnected_) {
        streamedConnected_ = false;
        Open();
    }
}

// A no-op when already connected. Provider, Data Source and the database password come from the
// connection string, and a repeated key overrides earlier ones. The Provider property is used only
// when the string names none, and only kJetProvider is accepted.
void TADOConnection::Open() {
    if (Connected()) return;
    if (BeforeConnect) BeforeConnect(this);
    String provider;
    String path;
    String password;
    for (const TConnectionStringPart& part : ParseConnectionString(connectionString_)) {
        if (SameText(part.key, "Provider")) provider = part.value;
        else if (SameText(part.key, "Data Source")) path = part.value;
        else if (SameText(part.key, "Jet OLEDB:Database Password")) password = part.value;
    }
    if (provider.empty()) provider = provider_;
    if (!SameText(provider, kJetProvider))
        throw EADOError(provider.empty() ? String("The connection string names no provider.")
                                         : "The provider \"" + provider + "\" is not available; only \"" +
                                               kJetProvider + "\" connections can be opened.");
    // The timeout is in seconds and negative values count as 0; a timeout of 15 passes 15000
    // milliseconds.
    db_.Open(path, password, std::max(connectionTimeout_, 0) * 1000);
    // A fresh connection starts with no transaction open.
    transactionLevel_ = 0;
    if (AfterConnect) AfterConnect(this);
}

// Closes the active registered queries first, walking a copy of the list. Then it rolls back any
// transaction still open. A failed rollback is logged instead of thrown, so the disconnect always
// finishes and the transaction level returns to 0.
void TADOConnection::Close() {
    if (!Connected()) return;
    if (BeforeDisconnect) BeforeDisconnect(this);
    for (TADOQuery* query : std::vector<TADOQuery*>(dataSets_))
        if (query->Active()) query->Close();
    if (transactionLevel_ > 0) {
        try {
            // The database may already have ended the transaction itself, after a failed
            // statement, so ROLLBACK is sent only while one is still open.
            if (db_.InTransaction()) db_.Execute("ROLLBACK");
        } catch (...) {
            LogFailedCleanup("rolling back at disconnect");
        }
        transactionLevel_ = 0;
    }
    db_.Close();
    if (AfterDisconnect) AfterDisconnect(this);
}

void TADOConnection::CheckConnected() {
    if (!Connected()) throw EADOError("Operation is not allowed when the connection is closed.");
}

// The outermost level starts a real transaction, and each deeper level opens a savepoint named
// after the new level. From level 1, the call runs SAVEPOINT vestrel_level2 and returns 2.
int TADOConnection::BeginTrans() {
    CheckConnected();
    if (transactionLevel_ == 0) {
        db_.Execute("BEGIN");
    } else {
        db_.Execute("SAVEPOINT vestrel_level" + std::to_string(transactionLevel_ + 1));
    }
    return ++transactionLevel_;
}

// At level 1 it commits; deeper levels release the savepoint of the current level, and the level
// count drops by one either way. If the database has already rolled the transaction back, the
// level is reset to 0 and the call throws instead of committing nothing.
void TADOConnection::CommitTrans() {
    CheckConnected();
    if (transactionLevel_ == 0) throw EADOError("No transaction is active.");
    if (transactionLevel_ == 1) {
        if (!db_.InTransaction()) {
            transactionLevel_ = 0;
            throw EADOError("The transaction was rolled back by a failed statement; nothing was committed.");
        }
        try {
            db_.Execute("COMMIT");
        } catch (...) {
            // A commit the database ended with a rollback leaves no transaction to roll back.
            if (!db_.InTransaction()) transactionLevel_ = 0;
            // The exception propagates with the level unchanged whenever the database still holds
            // a transaction, so the caller can still roll it back.
            throw;
        }
    } else {
        // At level 3 this releases vestrel_level3, merging its work into level 2.
        db_.Execute("RELEASE vestrel_level" + std::to_string(transactionLevel_));
    }
    --transactionLevel_;
}

// At level 1 it rolls back the whole transaction. Deeper levels roll back to their savepoint and
// then release it, so the savepoint stack matches the decremented count. When the database has
// already ended the transaction, an inner rollback only lowers the count.
void TADOConnection::RollbackTrans() {
    CheckConnected();
    if (transactionLevel_ == 0) throw EADOError("No transaction is active.");
    if (transactionLevel_ == 1) {
        try {
            if (db_.InTransaction()) db_.Execute("ROLLBACK");
        } catch (...) {
            if (!db_.InTransaction()) transactionLevel_ = 0;
            throw;
        }
    } else if (db_.InTransaction()) {
        const String name = "vestrel_level" + std::to_string(transactionLevel_);
        db_.Execute("ROLLBACK TO " + name);
        db_.Execute("RELEASE " + name);
    }
    --transactionLevel_;
}

// Opens the connection on demand, rewrites the text through the dialect analyser, and steps
// through every result row while discarding the rows. Only statements that SQLite reports as
// writing return Changes(); a SELECT returns 0 instead of the count left by an earlier write. No
// parameters are bound here.
int TADOConnection::Execute(const String& sql) {
    if (!Connected()) Open();
    const sqldialect::StatementShape shape = sqldialect::AnalyseStatement(sql);
    SqliteStatement statement = db_.Prepare(shape.text);
    const bool readOnly = sqlite3_stmt_readonly(statement.Handle()) != 0;
    while (statement.Step()) {
    }
    return readOnly ? 0 : static_cast<int>(db_.Changes());
}

// Registering the same query twice keeps one entry.
void TADOConnection::RegisterDataSet(TADOQuery* query) {
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end()) dataSets_.push_back(query);
}

void TADOConnection::UnregisterDataSet(TADOQuery* query) { std::erase(dataSets_, query); }

// --- TParameters ---------------------------------------------------------------------------------

TParameter* TParameters::Items(int index) const {
    // Valid indices run from 0 to Count()-1; anything else throws EListError with the index in the
    // message.
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[std::size_t(index)].get();
}

// Returns the first parameter whose name matches case-insensitively, or nullptr when none does.
TParameter* TParameters::FindParam(const String& name) const {
    for (const auto& p : items_)
        if (SameText(p->Name, name)) return p.get();
    return nullptr;
}

TParameter* TParameters::ParamByName(const String& name) const {
    TParameter* p = FindParam(name);
    if (!p) throw EADOError("Parameter '" + name + "' not found");
    return p;
}

// Appends without checking for an existing name; FindParam then returns the earlier one.
TParameter* TParameters::AddParameter(const String& name) {
    items_.push_back(std::make_unique<TParameter>(name));
    return items_.back().get();
}

// Rebuilds the list in the order of names. A parameter already present under the same name
// (compared case-insensitively) is moved over with its value, and a new one is made for each other
// name. Parameters not named are dropped. For example, existing {B=5, C=1} with names {a, b}
// becomes {a (new), B=5}.
void TParameters::SetNames(const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<TParameter>> next;
    for (const std::string& name : names) {
        // Entries already moved into next are null and are skipped, so a name listed twice gets a
        // new parameter for its second occurrence.
        auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p && SameText(p->Name, name); });
        if (it != items_.end())
            next.push_back(std::move(*it));
        else
            next.push_back(std::make_unique<TParameter>(name));
    }
    items_.swap(next);
}

// --- TADOQuery -----------------------------------------------------------------------------------

class TADOQuery::MasterLink : public TDataLink {
public:
    // Turns every change in the master data source into a call to MasterChanged on the detail
    // query.
    explicit MasterLink(TADOQuery* query) : query_(query) {}

protected:
    void ActiveChanged() override { query_->MasterChanged(); }
    void DataSetChanged() override { query_->MasterChanged(); }
    void DataSetScrolled(int) override { query_->MasterChanged(); }
    // A record change requeries only for the whole record (null field) or for a field whose name
    // is also one of the query's parameters.
    void RecordChanged(TField* field) override {
        if (!field || query_->parameters_.FindParam(field->FieldName())) query_->MasterChanged();
    }

private:
    TADOQuery* query_;
};

// Routes every change to the SQL lines through SQLChanged.
TADOQuery::TADOQuery(TComponent* owner) : TDataSet(owner), sql_(std::make_unique<TStringList>()) {
    sql_->OnChange = Event<&TADOQuery::SQLLinesChanged>(this);
}

// Closes without raising and drops the master link before leaving both connections.
TADOQuery::~TADOQuery() {
    CloseQuietly();
    masterLink_.reset();
    if (connection_) {
        connection_->UnregisterDataSet(this);
        connection_->RemoveFreeNotification(this);
    }
    // The owned connection is unregistered here and destroyed with its unique_ptr.
    if (ownConnection_) ownConnection_->UnregisterDataSet(this);
}

// Called by the connection's destructor, which clears its own list, so the query does not
// unregister itself here.
void TADOQuery::DetachConnection() {
    CloseQuietly();
    if (connection_) connection_->RemoveFreeNotification(this);
    connection_ = nullptr;
}

TStrings* TADOQuery::SQL() const { return sql_.get(); }

void TADOQuery::SetSQL(TStrings* lines) { sql_->Assign(lines); }

// Replaces all lines inside one BeginUpdate/EndUpdate pair.
void TADOQuery::SetSQLLines(const std::vector<String>& lines) {
    sql_->BeginUpdate();
    sql_->Clear();
    for (const String& line : lines) sql_->Add(line);
    sql_->EndUpdate();
}

std::vector<String> TADOQuery::SQLLines() const {
    std::vector<String> lines;
    for (int i = 0; i < sql_->Count(); ++i) lines.push_back(sql_->Get(i));
    return lines;
}

void TADOQuery::SQLLinesChanged(TObject*) { SQLChanged(); }

// Changing the SQL closes an open dataset unless ReopenWith is swapping the text. With ParamCheck
// set, the parameter list is re-synchronised with the names found in the new text.
void TADOQuery::SQLChanged() {
    if (Active() && !keepOpenOnSqlChange_) Close();
    if (ParamCheck) parameters_.SetNames(sqldialect::AnalyseStatement(sql_->Text()).parameters);
}

// Closes first, then moves both the registration and the free notification from the old connection
// to the new one. Notification can then clear connection_ when the connection is destroyed.
void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_) return;
    if (Active()) Close();
    if (connection_) {
        connection_->UnregisterDataSet(this);
        connection_->RemoveFreeNotification(this);
    }
    connection_ = connection;
    if (connection_) {
        connection_->RegisterDataSet(this);
        connection_->FreeNotification(this);
    }
}

// Dropping the owned connection makes ActiveConnection build a new one from the new text. A
// Connection set through SetConnection still takes precedence.
void TADOQuery::SetConnectionString(const String& text) {
    if (text == connectionString_) return;
    if (Active()) Close();
    connectionString_ = text;
    if (ownConnection_) {
        ownConnection_->UnregisterDataSet(this);
        ownConnection_.reset();
    }
}

// Prefers the assigned Connection. Otherwise it builds an owned connection from the connection
// string once and reuses it, and it opens whichever connection it picks. With neither a Connection
// nor a connection string, it raises a DatabaseError.
TADOConnection* TADOQuery::ActiveConnection() {
    TADOConnection* connection = connection_;
    if (!connection) {
        if (connectionString_.empty()) DatabaseError("Missing Connection or ConnectionString", this);
        if (!ownConnection_) {
            ownConnection_.reset(new TADOConnection(nullptr));
            ownConnection_->SetConnectionString(connectionString_);
            ownConnection_->SetConnectionTimeout(OwnConnectionTimeout);
            ownConnection_->RegisterDataSet(this);
        }
        connection = ownConnection_.get();
    }
    if (!connection->Connected()) connection->Open();
    return connection;
}

TDataSource* TADOQuery::DataSource() const { return masterLink_ ? masterLink_->DataSource() : nullptr; }

// Refuses a source that shows this query itself, and creates the link on first use. The free
// notification then moves from the old source to the new one, so the link is cleared if the source
// is destroyed.
void TADOQuery::SetDataSource(TDataSource* source) {
    if (source && source->DataSet() == this) throw EInvalidOperation("Circular datalinks are not allowed");
    if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(this);
    if (masterLink_->DataSource()) masterLink_->DataSource()->RemoveFreeNotification(this);
    masterLink_->SetDataSource(source);
    if (source) source->FreeNotification(this);
}

TDataSet* TADOQuery::MasterDataSet() const { return masterLink_ ? masterLink_->DataSet() : nullptr; }

// When the connection or the master source is destroyed, the query drops its pointer to it; a lost
// connection also closes the dataset quietly.
void TADOQuery::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == connection_) {
        CloseQuietly();
        connection_ = nullptr;
    }
    if (masterLink_ && component == masterLink_->DataSource()) masterLink_->SetDataSource(nullptr);
}

void TADOQuery::MasterChanged() {
    // Skips closed and opening datasets. It also skips calls made while a requery is running,
    // which stops a reload from triggering another reload.
    if (!Active() || requerying_ || State() == dsOpening) return;
    Requery();
}

// The requerying_ flag is cleared on both the normal and the exception path, so a failed reload
// does not block later requeries.
void TADOQuery::Requery() {
    CheckActive();
    requerying_ = true;
    try {
        ReloadRows();
    } catch (...) {
        requerying_ = false;
        throw;
    }
    requerying_ = false;
}

// A closed query simply takes the text and opens. An open one hands ReopenReadingFirst one step
// that installs the new text and one that restores the previous text.
void TADOQuery::ReopenWith(const String& text) {
    if (!Active()) {
        sql_->Clear();
        sql_->Add(text);
        Open();
        return;
    }
    const String previous = sql_->Text();
    auto setStatement = [this](auto change) {
        // Keeps SQLChanged from closing the dataset while the text is being swapped; the flag is
        // cleared again even if the change throws.
        keepOpenOnSqlChange_ = true;
        try {
            change();
        } catch (...) {
            keepOpenOnSqlChange_ = false;
            throw;
        }
        keepOpenOnSqlChange_ = false;
    };
    ReopenReadingFirst(
        [&] {
            setStatement([&] {
                sql_->Clear();
                sql_->Add(text);
            });
        },
        [&] { setStatement([&] { sql_->SetText(previous); }); });
}

// Binds each SQLite parameter by name. A master field with that name comes first and binds NULL
// while the master is closed. A parameter of this query comes next. Any remaining name binds NULL
// when the master is closed and throws otherwise. Unnamed ? markers always throw.
void TADOQuery::BindParameters(SqliteStatement& statement) {
    sqlite3_stmt* stmt = statement.Handle();
    const int count = sqlite3_bind_parameter_count(stmt);
    TDataSet* master = MasterDataSet();
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw) throw EADOError("Parameters must be named (\":name\"): " + sql_->Text());
        // SQLite reports the name with its prefix character, so ":id" becomes "id".
        const String name = raw + 1;
        if (master) {
            if (TField* field = master->FindField(name)) {
                if (master->Active())
                    BindCell(statement, i, field->GetCell());
                else
                    sqlite3_bind_null(stmt, i);
                continue;
            }
        }
        if (TParameter* p = parameters_.FindParam(name)) {
            BindVariant(statement, i, p->Value);
            continue;
        }
        if (master && !master->Active()) {
            sqlite3_bind_null(stmt, i);
            continue;
        }
        throw EADOError("No value given for the parameter '" + name + "'.");
    }
}

namespace {

// What a result's table tells about its columns, when the result can write rows back to it.
struct TUpdateTableInfo {
    std::vector<TColumnDef> columns;
    String autoIncColumn;  // the INTEGER PRIMARY KEY when it is the only key column
    // True unless the table's CREATE text contains WITHOUT ROWID; stays false when no such table
    // is found.
    bool rowidTable = false;
};

TUpdateTableInfo ReadUpdateTableInfo(SqliteConnection& db, const String& table) {
    TUpdateTableInfo result;
    SqliteStatement info = db.Prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    sqlite3_bind_text(info.Handle(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    int pkCount = 0;
    String pkName, pkType;
    while (info.Step()) {
        sqlite3_stmt* s = info.Handle();
        const String name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        TColumnDef column = ColumnFromDeclaration(name, type);
        column.required = sqlite3_column_int(s, 2) != 0 && sqlite3_column_type(s, 3) == SQLITE_NULL;
        if (sqlite3_column_int(s, 4) > 0) {
            ++pkCount;
            pkName = name;
            pkType = Upper(Trim(type ? type : ""));
        }
        result.columns.push_back(column);
    }
    // The table is looked up by name case-insensitively; a table with no stored SQL text counts as
    // a rowid table.
    SqliteStatement kind = db.Prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
    sqlite3_bind_text(kind.Handle(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (kind.Step()) {
        const char* create = reinterpret_cast<const char*>(sqlite3_column_text(kind.Handle(), 0));
        result.rowidTable = !create || Upper(create).find("WITHOUT ROWID") == String::npos;
    }
    if (pkCount == 1 && pkType == "INTEGER") result.autoIncColumn = pkName;
    return result;
}

// The columns of a prepared result from column `first` on; `table` (when the result writes back)
// adds what the declarations do not tell. `undeclared` marks expression columns.
std::vector<TColumnDef> ResultColumns(sqlite3_stmt* statement, int first, const TUpdateTableInfo* table,
                                      std::vector<bool>& undeclared) {
    // Builds column definitions from the statement's declared types, starting at first so a
    // prepended rowid column is skipped. For an updatable result, required flags are copied from
    // the table by name. The table's INTEGER key becomes a read-only, optional ftAutoInc column,
    // provided its result declaration maps to ftInteger. undeclared gets one entry per column.
    std::vector<TColumnDef> columns;
    const int count = sqlite3_column_count(statement);
    for (int c = first; c < count; ++c) {
        const char* name = sqlite3_column_name(statement, c);
        const char* declared = sqlite3_column_decltype(statement, c);
        TColumnDef column = ColumnFromDeclaration(name ? name : "", declared);
        if (table) {
            for (const TColumnDef& t : table->columns)
                if (SameText(t.name, column.name)) column.required = t.required;
            if (!table->autoIncColumn.empty() && SameText(column.name, table->autoIncColumn) &&
                column.type == ftInteger) {
                column.type = ftAutoInc;
                column.readOnly = true;
                column.required = false;
            }
        }
        // SQLite gives no declared type for expressions and literals; InternalOpen types these
        // columns from their values.
        undeclared.push_back(declared == nullptr);
        columns.push_back(column);
    }
    return columns;
}

// The column of a prepared result that holds each row's identity: the table's INTEGER PRIMARY
// KEY, when the result is the table's columns in their order (so that a row read back after a
// write has the same layout); -1 when there is none.
int RowIdColumn(sqlite3_stmt* statement, const String& tableName, const TUpdateTableInfo& table) {
    // Accepts only a result whose columns are the table's columns, by origin and in table order.
    // For table t(id INTEGER PRIMARY KEY, name), SELECT * FROM t gives 0. SELECT name, id FROM t
    // gives -1, and InternalOpen then adds rowid as an extra column.
    if (table.autoIncColumn.empty() || sqlite3_column_count(statement) != int(table.columns.size())) return -1;
    int found = -1;
    for (int c = 0; c < int(table.columns.size()); ++c) {
        const char* origin = sqlite3_column_origin_name(statement, c);
        const char* from = sqlite3_column_table_name(statement, c);
        if (!origin || !from || !SameText(from, tableName) || !SameText(origin, table.columns[std::size_t(c)].name))
            return -1;
        if (SameText(origin, table.autoIncColumn)) found = c;
    }
    return found;
}

}  // namespace

// Prepares the statement, decides whether the result can write back, binds the parameters, loads
// every row into the store and only then sets the column definitions. Expression columns cannot be
// typed until their values have been seen.
void TADOQuery::InternalOpen() {
    TADOConnection* connection = ActiveConnection();
    SqliteConnection& db = connection->Database();
    const String text = sql_->Text();
    const sqldialect::StatementShape shape = sqldialect::AnalyseStatement(text);
    if (ParamCheck) parameters_.SetNames(shape.parameters);

    // An updatable result also fetches each row's identity, in a column before the others.
    updateTable_.clear();
    tableColumns_.clear();
    TUpdateTableInfo table;
    // Writing back needs one table found by the analyser, a lock type other than read-only, and a
    // rowid table that has columns.
    if (!shape.singleTable.empty() && lockType_ != ltReadOnly) {
        table = ReadUpdateTableInfo(db, shape.singleTable);
        if (table.rowidTable && !table.columns.empty()) updateTable_ = shape.singleTable;
    }
    const bool updatable = !updateTable_.empty();
    rowIdColumn_ = -1;
    SqliteStatement statement = db.Prepare(shape.text);
    // A statement with no result columns, such as an UPDATE, cannot be opened.
    if (sqlite3_column_count(statement.Handle()) == 0)
        DatabaseError("The statement returns no rows; Open needs a select statement: " + text, this);
    if (updatable) {
        rowIdColumn_ = RowIdColumn(statement.Handle(), updateTable_, table);
        if (rowIdColumn_ < 0)
            statement = db.Prepare(shape.text.substr(0, shape.selectEnd) + " rowid," + shape.text.substr(shape.selectEnd));
    }
    const bool rowIdFirst = updatable && rowIdColumn_ < 0;
    // Binding follows any re-prepare, because the replacement statement starts with no bindings.
    BindParameters(statement);

    std::vector<bool> undeclared;
    std::vector<TColumnDef> columns =
        ResultColumns(statement.Handle(), rowIdFirst ? 1 : 0, updatable ? &table : nullptr, undeclared);
    // The write-back column names follow the result order, so stored cell c belongs to
    // tableColumns_[c].
    if (updatable)
        for (const TColumnDef& column : columns) tableColumns_.push_back(column.name);
    const TResultValueKinds kinds = ReadRows(statement, rowIdFirst, columns.size());
    statement.Finalize();

    // Expression columns take their type from the values.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // An expression column takes the type of its first non-NULL value. Integers become
        // ftLargeint when any value did not fit an int. Text, and columns that were NULL
        // throughout, become ftWideString with size 0. Every expression column is read-only.
        if (!undeclared[k]) continue;
        switch (kinds.firstType[k]) {
        case SQLITE_INTEGER: columns[k].type = kinds.wide[k] ? ftLargeint : ftInteger; break;
        case SQLITE_FLOAT: columns[k].type = ftFloat; break;
        case SQLITE_BLOB: columns[k].type = ftBlob; break;
        default: columns[k].type = ftWideString; columns[k].size = 0; break;
        }
        columns[k].readOnly = true;
    }
    SetColumnDefs(std::move(columns));
}

// Steps through the statement and writes each row's cells into the store, skipping the prepended
// rowid, which goes into rowIds_ at the same row index. firstType keeps the type of the first
// non-NULL value per column. wide is set once any integer falls outside int, as 3000000000 would.
TADOQuery::TResultValueKinds TADOQuery::ReadRows(SqliteStatement& statement, bool rowIdFirst, std::size_t columnCount) {
    TResultValueKinds kinds;
    kinds.firstType.assign(columnCount, SQLITE_NULL);
    kinds.wide.assign(columnCount, false);
    rowIds_.clear();
    const int first = rowIdFirst ? 1 : 0;
    const int count = int(columnCount) + first;
    dbstore::RecordWriter writer;
    sqlite3_stmt* s = statement.Handle();
    while (statement.Step()) {
        writer.Clear();
        for (int c = first; c < count; ++c) {
            // The cell is looked up once and read through its value (the statement is this
            // thread's alone, so the value needs no protection).
            sqlite3_value* value = sqlite3_column_value(s, c);
            const int type = sqlite3_value_type(value);
            const std::size_t k = std::size_t(c - first);
            switch (type) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_value_int64(value);
                writer.AddInteger(v);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) kinds.wide[k] = true;
                break;
            }
            case SQLITE_FLOAT:
                writer.AddReal(sqlite3_value_double(value));
                break;
            case SQLITE_TEXT: {
                const char* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
                writer.AddText(std::string_view(t, std::size_t(sqlite3_value_bytes(value))));
                break;
            }
            case SQLITE_BLOB: {
                const char* b = static_cast<const char*>(sqlite3_value_blob(value));
                // An empty blob may come back as a null pointer, so an empty view is used instead.
                writer.AddBlob(std::string_view(b ? b : "", std::size_t(sqlite3_value_bytes(value))));
                break;
            }
            default:
                writer.AddNull();
                break;
            }
            // A NULL value reports SQLITE_NULL, so the entry stays open until a real value
            // arrives.
            if (kinds.firstType[k] == SQLITE_NULL) kinds.firstType[k] = type;
        }
        if (rowIdFirst) rowIds_.push_back(sqlite3_column_int64(s, 0));
        AddLoadedRow(writer.Bytes());
    }
    return kinds;
}

// Uses rowIds_ by row index when the result has no identity column, and at() throws for an index
// past the end. Otherwise it reads the stored identity cell, which must hold an integer.
std::int64_t TADOQuery::RowIdOf(dbstore::RowId row) {
    if (rowIdColumn_ < 0) return rowIds_.at(row);
    const Cell cell = Store().CellOf(row, rowIdColumn_);
    if (cell.kind != CellKind::Integer) throw EADOError("The row of table '" + updateTable_ + "' has no identity.");
    return cell.integer;
}

// Each column is compared without its affinity (the unary plus) and, for texts, byte for byte: a
// value matches only the very value that was read, so a change of case or of trailing blanks, of
// a memo's last character or of a number's last bit counts as a change. NULL matches NULL only.
String TADOQuery::RowAsReadCondition() const {
    // IS matches a null with a null; texts compare byte for byte (a collation could call two
    // different texts equal); numbers and blobs compare the same with any collation.
    String condition;
    // For columns id and name, this gives AND +"id" IS ? COLLATE BINARY AND +"name" IS ? COLLATE
    // BINARY, bound in tableColumns_ order.
    for (const String& column : tableColumns_) condition += " AND +" + QuoteIdent(column) + " IS ? COLLATE BINARY";
    return condition;
}

// Binds the stored values of row in tableColumns_ order, starting at first, to match the markers
// that RowAsReadCondition produced.
void TADOQuery::BindRowAsRead(SqliteStatement& statement, int first, dbstore::RowId row) {
    for (std::size_t c = 0; c < tableColumns_.size(); ++c) BindCell(statement, first + int(c), Store().CellOf(row, int(c)));
}

// Always throws. The conflict counts as Changed when a row with that rowid still exists, and as
// Deleted when it does not.
void TADOQuery::RaiseRowConflict(std::int64_t rowId) {
    SqliteStatement exists = ActiveConnection()->Database().Prepare("SELECT 1 FROM " + QuoteIdent(updateTable_) +
                                                                    " WHERE rowid=?");
    sqlite3_bind_int64(exists.Handle(), 1, rowId);
    throw ERowConflictError(exists.Step() ? TRowConflict::Changed : TRowConflict::Deleted, updateTable_);
}

namespace {

// Holds the write-back state of a result while the dataset swaps results, so it can be moved out
// and put back whole.
struct TADOOpenResult : TDataSet::TOpenResult {
    std::vector<std::int64_t> rowIds;
    int rowIdColumn = -1;
    std::vector<String> tableColumns;
    String updateTable;
};

}  // namespace

// Moves the write-back state out and leaves this query empty. The cached delete statement is
// finalised because it was built for the previous table.
std::unique_ptr<TDataSet::TOpenResult> TADOQuery::TakeOpenResult() {
    auto result = std::make_unique<TADOOpenResult>();
    result->rowIds = std::move(rowIds_);
    result->rowIdColumn = rowIdColumn_;
    result->tableColumns = std::move(tableColumns_);
    result->updateTable = std::move(updateTable_);
    deleteStatement_.Finalize();
    rowIds_.clear();
    tableColumns_.clear();
    updateTable_.clear();
    return result;
}

// A result of another type is ignored. The delete statement is rebuilt on first use.
void TADOQuery::PutBackOpenResult(std::unique_ptr<TOpenResult> taken) {
    auto* result = dynamic_cast<TADOOpenResult*>(taken.get());
    if (!result) return;
    rowIds_ = std::move(result->rowIds);
    rowIdColumn_ = result->rowIdColumn;
    tableColumns_ = std::move(result->tableColumns);
    updateTable_ = std::move(result->updateTable);
}

// shrink_to_fit also releases the memory of the identity list, which can be large for big results.
void TADOQuery::InternalClose() {
    deleteStatement_.Finalize();
    rowIds_.clear();
    rowIds_.shrink_to_fit();
    rowIdColumn_ = -1;
    tableColumns_.clear();
    updateTable_.clear();
}

// Writing needs an update table, a lock type other than read-only, and an open connection, whether
// assigned or owned.
bool TADOQuery::CanModifyData() const {
    const TADOConnection* connection = connection_ ? connection_ : ownConnection_.get();
    return !updateTable_.empty() && lockType_ != ltReadOnly && connection && connection->Connected();
}

// Reads one row back by rowid into cells, so a posted record shows defaults and trigger changes.
// Text and blob cells take their bytes from strings kept in storage. Reserving count entries up
// front means emplace_back never reallocates, so earlier strings stay in place. NULL columns keep
// the default Cell.
void TADOQuery::ReadRow(std::int64_t rowId, std::vector<Cell>& cells, std::vector<String>& storage) {
    SqliteConnection& db = ActiveConnection()->Database();
    SqliteStatement statement = db.Prepare("SELECT * FROM " + QuoteIdent(updateTable_) + " WHERE rowid=?");
    sqlite3_bind_int64(statement.Handle(), 1, rowId);
    if (!statement.Step()) throw EADOError("The written row of table '" + updateTable_ + "' cannot be read back.");
    sqlite3_stmt* s = statement.Handle();
    const int count = sqlite3_column_count(s);
    storage.clear();
    storage.reserve(std::size_t(count));
    cells.assign(std::size_t(count), Cell{});
    for (int c = 0; c < count; ++c) {
        Cell& cell = cells[std::size_t(c)];
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: cell.kind = CellKind::Integer; cell.integer = sqlite3_column_int64(s, c); break;
        case SQLITE_FLOAT: cell.kind = CellKind::Real; cell.real = sqlite3_column_double(s, c); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_column_type(s, c) == SQLITE_TEXT;
            const char* p = text ? reinterpret_cast<const char*>(sqlite3_column_text(s, c))
                                 : static_cast<const char*>(sqlite3_column_blob(s, c));
            storage.emplace_back(p ? p : "", std::size_t(sqlite3_column_bytes(s, c)));
            cell.kind = text ? CellKind::Text : CellKind::Blob;
            cell.bytes = storage.back();
            break;
        }
        default: break;
        }
    }
}

// Runs the write inside savepoint vestrel_post so it is undone as a whole on failure. Only changed
// columns are written, in tableColumns_ order. The row is read back into cells, and a newly
// inserted row's identity is recorded. On failure it rolls back to the savepoint and releases it,
// logs any cleanup failure and rethrows the original error.
void TADOQuery::InternalPost(PostKind kind, dbstore::RowId row, std::vector<Cell>& cells,
                             std::vector<String>& storage, const std::vector<bool>& changed) {
    if (updateTable_.empty()) DatabaseError("Cannot modify a read-only dataset", this);
    SqliteConnection& db = ActiveConnection()->Database();
    const String table = QuoteIdent(updateTable_);
    db.Execute("SAVEPOINT vestrel_post");
    try {
        std::int64_t rowId = 0;
        if (kind == PostKind::Insert) {
            String names, marks;
            std::vector<std::size_t> used;
            for (std::size_t i = 0; i < cells.size() && i < tableColumns_.size(); ++i) {
                if (!changed[i]) continue;
                names += (used.empty() ? "" : ", ") + QuoteIdent(tableColumns_[i]);
                marks += used.empty() ? "?" : ", ?";
                used.push_back(i);
            }
            // With no changed column, the insert uses DEFAULT VALUES; the new rowid comes from
            // LastInsertRowId.
            SqliteStatement insert = db.Prepare(used.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                                             : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
            for (std::size_t k = 0; k < used.size(); ++k) BindCell(insert, int(k + 1), cells[used[k]]);
            insert.Step();
            rowId = db.LastInsertRowId();
        } else {
            rowId = RowIdOf(row);
            String assignments;
            std::vector<std::size_t> used;
            for (std::size_t i = 0; i < cells.size() && i < tableColumns_.size(); ++i) {
                if (!changed[i]) continue;
                assignments += (used.empty() ? "" : ", ") + QuoteIdent(tableColumns_[i]) + "=?";
                used.push_back(i);
            }
            // Without changed columns, nothing is written, but the row is still read back.
            if (!used.empty()) {
                // Changing name on rowid 7 of t(id, name) gives UPDATE "t" SET "name"=? WHERE
                // rowid=? AND +"id" IS ? ... AND +"name" IS ?. It binds 1 to the new name, 2 to 7,
                // and 3 and 4 to the values as read.
                SqliteStatement update = db.Prepare("UPDATE " + table + " SET " + assignments + " WHERE rowid=?" +
                                                    RowAsReadCondition());
                for (std::size_t k = 0; k < used.size(); ++k) BindCell(update, int(k + 1), cells[used[k]]);
                sqlite3_bind_int64(update.Handle(), int(used.size() + 1), rowId);
                BindRowAsRead(update, int(used.size() + 2), row);
                update.Step();
                // No matching row means another connection changed or deleted it since the read.
                if (db.Changes() == 0) RaiseRowConflict(rowId);
            }
        }
        ReadRow(rowId, cells, storage);
        db.Execute("RELEASE vestrel_post");
        if (rowIdColumn_ < 0) {
            // An inserted row may sit past the end of rowIds_; the list grows and fills any gap
            // with 0.
            if (rowIds_.size() <= row) rowIds_.resize(std::size_t(row) + 1, 0);
            rowIds_[row] = rowId;
        }
    } catch (...) {
        try {
            db.Execute("ROLLBACK TO vestrel_post");
            db.Execute("RELEASE vestrel_post");
        } catch (...) {
            LogFailedCleanup("undoing a failed post");
        }
        throw;
    }
}

// Deletes by rowid only while every column still holds its value as read; otherwise it raises a
// row conflict. The cached statement is rebuilt when it is missing or belongs to another database
// handle, for example after a reconnect.
void TADOQuery::InternalDelete(dbstore::RowId row) {
    if (updateTable_.empty()) DatabaseError("Cannot modify a read-only dataset", this);
    SqliteConnection& db = ActiveConnection()->Database();
    const std::int64_t rowId = RowIdOf(row);
    // The statement is the same for every row of the result: made once, bound per row (a delete of
    // many rows would otherwise spend most of its time making it again).
    if (!deleteStatement_ || deleteStatement_.Database() != db.Handle())
        deleteStatement_ = db.Prepare("DELETE FROM " + QuoteIdent(updateTable_) + " WHERE rowid=?" + RowAsReadCondition());
    SqliteStatement& statement = deleteStatement_;
    sqlite3_bind_int64(statement.Handle(), 1, rowId);
    BindRowAsRead(statement, 2, row);
    try {
        statement.Step();
    } catch (...) {
        // Resetting on both paths leaves the cached statement ready to be bound again for the next
        // delete.
        statement.Reset();
        throw;
    }
    statement.Reset();
    if (db.Changes() == 0) RaiseRowConflict(rowId);
}

// Works like TADOConnection::Execute but binds this query's parameters and stores the count in
// rowsAffected_. A statement that SQLite reports as read-only yields 0.
int TADOQuery::ExecSQL() {
    TADOConnection* connection = ActiveConnection();
    SqliteConnection& db = connection->Database();
    const sqldialect::StatementShape shape = sqldialect::AnalyseStatement(sql_->Text());
    if (ParamCheck) parameters_.SetNames(shape.parameters);
    SqliteStatement statement = db.Prepare(shape.text);
    BindParameters(statement);
    const bool readOnly = sqlite3_stmt_readonly(statement.Handle()) != 0;
    while (statement.Step()) {
    }
    rowsAffected_ = readOnly ? 0 : static_cast<int>(db.Changes());
    return rowsAffected_;
}

// --- Registration --------------------------------------------------------------------------------

void RegisterDataClasses() {
    // The registry is program-wide, so later calls return at once.
    static bool registered = false;  // program-wide registry: once is enough
    if (registered) return;
    registered = true;
    // Makes these classes available by name to the streaming system.
    RegisterClasses<TADOConnection, TADOQuery, TDataSource, TStringField, TWideStringField, TIntegerField,
                    TSmallintField, TLargeintField, TAutoIncField, TFloatField, TCurrencyField, TBCDField,
                    TBooleanField, TDateTimeField, TDateField, TTimeField, TMemoField, TBlobField>();

    // Field properties streamed for every field class; each Enum lists the spelling of each value.
    RegisterProperties<TField>()
        .Str("FieldName", &TField::FieldName, &TField::SetFieldName)
        .Str("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
        .Int("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
        .Int("Size", &TField::Size, &TField::SetSize)
        .Bool("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly)
        .Bool("Required", &TField::Required, &TField::SetRequired)
        .Bool("Visible", &TField::Visible, &TField::SetVisible)
        .Str("EditMask", &TField::EditMask, &TField::SetEditMask)
        .Enum("Alignment", &TField::Alignment, &TField::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"})
        .Enum("FieldKind", &TField::FieldKind, &TField::SetFieldKind,
              {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"})
        .Str("KeyFields", &TField::KeyFields)
        .Str("LookupKeyFields", &TField::LookupKeyFields)
        .Str("LookupResultField", &TField::LookupResultField)
        .Event("OnChange", &TField::OnChange)
        .Event("OnValidate", &TField::OnValidate)
        .Event("OnGetText", &TField::OnGetText)
        .Event("OnSetText", &TField::OnSetText);
    RegisterProperties<TNumericField>()
        .Str("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat)
        .Str("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
    RegisterProperties<TFloatField>()
        .Bool("Currency", &TFloatField::Currency, &TFloatField::SetCurrency)
        .Int("Precision", &TFloatField::Precision, &TFloatField::SetPrecision);
    RegisterProperties<TBCDField>()
        .Bool("Currency", &TBCDField::Currency, &TBCDField::SetCurrency)
        .Int("Precision", &TBCDField::Precision, &TBCDField::SetPrecision);
    RegisterProperties<TBooleanField>()
        .Str("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
    RegisterProperties<TDateTimeField>()
        .Str("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);

    // Dataset properties and events shared by every dataset class, TADOQuery included.
    RegisterProperties<TDataSet>()
        .Bool("Active", &TDataSet::Active, &TDataSet::SetActive)
        .Bool("AutoCalcFields", &TDataSet::AutoCalcFields)
        .Str("Filter", &TDataSet::Filter)
        .Bool("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered)
        .Event("BeforeOpen", &TDataSet::BeforeOpen)
        .Event("AfterOpen", &TDataSet::AfterOpen)
        .Event("BeforeClose", &TDataSet::BeforeClose)
        .Event("AfterClose", &TDataSet::AfterClose)
        .Event("BeforeInsert", &TDataSet::BeforeInsert)
        .Event("AfterInsert", &TDataSet::AfterInsert)
        .Event("BeforeEdit", &TDataSet::BeforeEdit)
        .Event("AfterEdit", &TDataSet::AfterEdit)
        .Event("BeforePost", &TDataSet::BeforePost)
        .Event("AfterPost", &TDataSet::AfterPost)
        .Event("BeforeCancel", &TDataSet::BeforeCancel)
        .Event("AfterCancel", &TDataSet::AfterCancel)
        .Event("BeforeDelete", &TDataSet::BeforeDelete)
        .Event("AfterDelete", &TDataSet::AfterDelete)
        .Event("BeforeScroll", &TDataSet::BeforeScroll)
        .Event("AfterScroll", &TDataSet::AfterScroll)
        .Event("OnNewRecord", &TDataSet::OnNewRecord)
        .Event("OnCalcFields", &TDataSet::OnCalcFields);
    // SQL is streamed as a list of lines through SQLLines and SetSQLLines, so loading it passes
    // through SQLChanged.
    RegisterProperties<TADOQuery>()
        .Component("Connection", &TADOQuery::Connection, &TADOQuery::SetConnection)
        .Str("ConnectionString", &TADOQuery::ConnectionString, &TADOQuery::SetConnectionString)
        .Enum("CursorType", &TADOQuery::CursorType, &TADOQuery::SetCursorType,
              {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"})
        .Enum("LockType", &TADOQuery::LockType, &TADOQuery::SetLockType,
              {"ltUnspecified", "ltReadOnly", "ltPessimistic", "ltOptimistic", "ltBatchOptimistic"})
        .Enum("CursorLocation", &TADOQuery::CursorLocation, &TADOQuery::SetCursorLocation,
              {"clUseServer", "clUseClient"})
        .Component("DataSource", &TADOQuery::DataSource, &TADOQuery::SetDataSource)
        .Bool("ParamCheck", &TADOQuery::ParamCheck)
        .Strings("SQL", &TADOQuery::SQLLines, &TADOQuery::SetSQLLines);
    // Connected is streamed through SetConnected, which defers opening until Loaded.
    RegisterProperties<TADOConnection>()
        .Str("ConnectionString", &TADOConnection::ConnectionString, &TADOConnection::SetConnectionString)
        .Int("ConnectionTimeout", &TADOConnection::ConnectionTimeout, &TADOConnection::SetConnectionTimeout)
        .Bool("LoginPrompt", &TADOConnection::LoginPrompt, &TADOConnection::SetLoginPrompt)
        .Enum("Mode", &TADOConnection::Mode, &TADOConnection::SetMode,
              {"cmUnknown", "cmRead", "cmWrite", "cmReadWrite", "cmShareDenyRead", "cmShareDenyWrite",
               "cmShareExclusive", "cmShareDenyNone"})
        .Str("Provider", &TADOConnection::Provider, &TADOConnection::SetProvider)
        .Bool("Connected", &TADOConnection::Connected, &TADOConnection::SetConnected)
        .Event("BeforeConnect", &TADOConnection::BeforeConnect)
        .Event("AfterConnect", &TADOConnection::AfterConnect)
        .Event("BeforeDisconnect", &TADOConnection::BeforeDisconnect)
        .Event("AfterDisconnect", &TADOConnection::AfterDisconnect);
    // Properties and events of the data source that links a master dataset to its detail queries.
    RegisterProperties<TDataSource>()
        .Component("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
        .Bool("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled)
        .Bool("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit)
        .Event("OnStateChange", &TDataSource::OnStateChange)
        .Event("OnDataChange", &TDataSource::OnDataChange)
        .Event("OnUpdateData", &TDataSource::OnUpdateData);
}

// TADOConnection and the data module's logic: the connection texts, every kind of failed
// connect, transactions rolled back by an injected failure, and the dialect rewriting.
#include "DbTestSupport.h"

#include "Lists.h"
#include "TypeRegistry.h"

using namespace dbtest;

namespace {

// Data Source is the given file, or the DataBase\Custom.mdb under the program folder when no file
// is given. ConnectionStringValue matches keys without regard to case, so "data source" finds Data
// Source.
TEST(DataModuleTest, ConnectionStringsHaveBothForms) {
    EXPECT_EQ(BuildConnectionString("C:\\Vestrel\\", ""),
              "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=C:\\Vestrel\\DataBase\\Custom.mdb;"
              "Persist Security Info=False;Jet OLEDB:Database Password=3916482QXM");
    EXPECT_EQ(BuildConnectionString("C:\\Vestrel\\", "D:\\data\\other.mdb"),
              "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=D:\\data\\other.mdb;"
              "Persist Security Info=False;Jet OLEDB:Database Password=3916482QXM");
    EXPECT_EQ(ConnectionStringValue(BuildConnectionString("C:\\p\\", ""), "data source"), "C:\\p\\DataBase\\Custom.mdb");
    EXPECT_EQ(ConnectionStringValue(BuildConnectionString("C:\\p\\", ""), "Jet OLEDB:Database Password"), "3916482QXM");
}

// Only single quotes are doubled, and the whole value is wrapped in quotes. Percent, underscore,
// backslash and multi-byte text pass through unchanged, and empty input gives a bare pair of
// quotes.
TEST(DataModuleTest, QuotingDoublesQuotesOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", "''"}, {"plain", "'plain'"}, {"O'Brien", "'O''Brien'"}, {"''", "''''''"},
                 {"100%_\\", "'100%_\\'"}, {"张'三", "'张''三'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(QuotedSql(c.in), c.out);
    }
}

TEST(DataModuleTest, ParsesQuotedConnectionStringValues) {
    // Blanks around keys and values are trimmed, a double-quoted value may hold a semicolon, and a
    // single-quoted value has its doubled quotes undone. Text with no key=value part throws.
    const auto parts = ParseConnectionString(" Provider = X ; Data Source=\"C:\\a;b.mdb\";Password='it''s'");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].key, "Provider");
    EXPECT_EQ(parts[0].value, "X");
    EXPECT_EQ(parts[1].value, "C:\\a;b.mdb");
    EXPECT_EQ(parts[2].value, "it's");
    EXPECT_THROW(ParseConnectionString("just text"), EADOError);
}

// Each test gets a fresh copy of the shipped database in its own temporary folder and a new
// connection object, which TearDown frees.
class ADOConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.File("Custom.mdb");
        BuildShippedDatabase(path_);
        connection_ = New<TADOConnection>(nullptr);
    }
    void TearDown() override { connection_->Free(); }
    // The message of the failed connect, or "" when it connected.
    String ConnectFailure(const String& text) {
        // Closes first so every case starts from a closed connection; a failed open must also
        // leave the connection closed.
        connection_->Close();
        connection_->SetConnectionString(text);
        try {
            connection_->Open();
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(connection_->Connected());
            return e.what();
        }
        return String();
    }
    void WriteFile(const String& path, const std::string& bytes) {
        // The String's bytes are taken as UTF-8, so paths with non-ASCII characters still resolve.
        std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
        out << bytes;
    }

    TempFolder folder_;
    String path_;
    TADOConnection* connection_ = nullptr;
};

TEST_F(ADOConnectionTest, ConnectsWithTheDataModuleText) {
    // Builds the folder layout the default text expects, a DataBase subfolder holding Custom.mdb.
    // Both the default form and the explicit-file form must then open.
    const String folder = folder_.Path().string() + "/";
    std::filesystem::create_directory(folder_.Path() / "DataBase");
    std::filesystem::copy_file(path_, folder_.Path() / "DataBase" / "Custom.mdb");
    connection_->SetConnectionString(BuildConnectionString(folder, ""));  // "...DataBase\Custom.mdb"
    connection_->Open();
    EXPECT_TRUE(connection_->Connected());
    // A text that parses but gives no usable provider or file is refused at once, even while
    // connected.
    EXPECT_THROW(connection_->SetConnectionString("x=y"), EADOError);
    connection_->Close();
    connection_->SetConnectionString(BuildConnectionString(folder, path_));
    connection_->Open();
    EXPECT_TRUE(connection_->Connected());
}

// Every failure names the file and what is wrong with it; no file is created.
TEST_F(ADOConnectionTest, RefusesEveryBadDatabase) {
    // The bad files are a file whose first bytes mimic an Access database, plain text, an empty
    // file and a valid database made with a different password. Two more paths do not exist at
    // all.
    const String access = folder_.File("access.mdb");
    WriteFile(access, std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2000, '\0'));
    const String text = folder_.File("text.mdb");
    WriteFile(text, "this is not a database\r\n");
    const String empty = folder_.File("empty.mdb");
    WriteFile(empty, "");
    const String plain = folder_.File("plain.mdb");
    BuildDatabase(plain, {{"t", "CREATE TABLE t(a);"}}, "other");
    const String missing = folder_.File("missing.mdb");
    const String noFolder = folder_.File("nofolder/Custom.mdb");
    const struct {
        const char* name;
        String connection;
        const char* message;  // part of the message
    } cases[] = {
        {"missing file", ConnectionStringFor(missing), "the file does not exist"},
        {"missing folder", ConnectionStringFor(noFolder), "the folder does not exist"},
        {"Access file", ConnectionStringFor(access), "Access database file"},
        {"text file", ConnectionStringFor(text), "不是本程序的数据库文件"},
        {"empty file", ConnectionStringFor(empty), "不是本程序的数据库文件"},
        {"folder", ConnectionStringFor(folder_.Path().string()), "it is a folder"},
        {"wrong password", ConnectionStringFor(path_, "627RW318"), "password is not valid"},
        {"no password", ConnectionStringFor(path_, ""), "password is not valid"},
        {"another database's password", ConnectionStringFor(plain), "password is not valid"},
        {"other provider", "Provider=SQLOLEDB;Data Source=" + path_, "SQLOLEDB"},
        {"no data source", "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin", "no database file"},
    };
    // Each failure is matched by a fragment of its message, found as a substring, so the rest of
    // the wording may change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const String message = ConnectFailure(c.connection);
        EXPECT_NE(message.find(c.message), String::npos) << message;
    }
    // Opening must not create the missing file or its missing folder.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "nofolder"));
    // After all the failures, the good file with the default password still connects on the same
    // connection object.
    EXPECT_EQ(ConnectFailure(ConnectionStringFor(path_)), "");
}

TEST_F(ADOConnectionTest, QueryWithItsOwnConnectionString) {
    // A query given its own connection text works without a TADOConnection. Its appended row must
    // be visible through the fixture's connection, which shows that Post wrote to the file.
    TADOQuery* query = New<TADOQuery>(nullptr);
    query->SetConnectionString(ConnectionStringFor(path_));
    OpenQuery(query, "select * from Cust_Category order by code");
    // The shipped Cust_Category table has 19 rows.
    EXPECT_EQ(query->RecordCount(), 19);
    query->Append();
    query->FieldByName("code")->SetAsString("06");
    query->FieldByName("name")->SetAsString("新分类");
    query->Post();
    connection_->SetConnectionString(ConnectionStringFor(path_));
    TADOQuery* check = New<TADOQuery>(nullptr);
    check->SetConnection(connection_);
    OpenQuery(check, "select * from Cust_Category where code='06'");
    EXPECT_EQ(check->FieldByName("name")->AsString(), "新分类");
    check->Free();
    query->Free();
    // A query with neither a connection nor a connection text fails on Open.
    TADOQuery* none = New<TADOQuery>(nullptr);
    none->SQL()->Add("select * from info");
    EXPECT_THROW(none->Open(), EDatabaseError);
    none->Free();
}

// A person's delete in one transaction: an injected failure rolls every statement back.
TEST_F(ADOConnectionTest, TransactionRolledBackByATriggerLeavesNothingChanged) {
    // The trigger aborts the delete of the detail line with goods code G0002. One of the
    // detail-line deletes therefore fails after the earlier statements have already run inside the
    // transaction.
    Session session(path_);
    ExecQuery(session.query, "CREATE TRIGGER refuse_lines BEFORE DELETE ON T_BillDetail "
                             "WHEN old.GoodsCode='G0002' BEGIN SELECT RAISE(ABORT, 'line is locked'); END");
    TADOQuery* persons = session.NewQuery();
    OpenQuery(persons, "select * from custom where CustCode=4");
    // Counts person 4's contacts, schedules and bills, then all detail lines and all persons,
    // joined with slashes. One comparison thus covers every table the delete touches.
    auto counts = [&] {
        TADOQuery* c = session.NewQuery();
        OpenQuery(c, "select (select count(*) from contact where CustCode=4) || '/' || "
                     "(select count(*) from T_Schedule where CustCode='4') || '/' || "
                     "(select count(*) from T_Bill where CustCode=4) || '/' || "
                     "(select count(*) from T_BillDetail) || '/' || (select count(*) from custom) as n");
        return c->FieldByName("n")->AsString();
    };
    const String before = counts();
    EXPECT_EQ(before, "2/1/2/3/36");
    session.connection->BeginTrans();
    bool failed = false;
    try {
        ExecQuery(session.query, "delete from Contact where CustCode=4");
        ExecQuery(session.query, "delete from T_Schedule where CustCode='4'");
        ExecQuery(session.query, "delete from T_Bill where CustCode=4");
        ExecQuery(session.query, "delete from T_BillDetail where BillCode='XS20240615-01'");
        ExecQuery(session.query, "delete from T_BillDetail where BillCode='XS20240520-01'");
        persons->Delete();
        session.connection->CommitTrans();
    } catch (const EADOError& e) {
        failed = true;
        EXPECT_NE(String(e.what()).find("line is locked"), String::npos);
        // RAISE(ABORT) backs out only the failing statement in SQLite and leaves the transaction
        // open. The earlier deletes are undone by this explicit rollback.
        session.connection->RollbackTrans();
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(session.connection->InTransaction());
    // Equal counts show that every delete before the failure was rolled back.
    EXPECT_EQ(counts(), before);

    // Without the failure the same steps commit together.
    ExecQuery(session.query, "drop trigger refuse_lines");
    session.connection->BeginTrans();
    ExecQuery(session.query, "delete from Contact where CustCode=4");
    ExecQuery(session.query, "delete from T_BillDetail where BillCode='XS20240520-01'");
    OpenQuery(persons, "select * from custom where CustCode=4");
    persons->Delete();
    session.connection->CommitTrans();
    // Contacts go from 2 to 0, detail lines from 3 to 1 (two belonged to that bill) and persons
    // from 36 to 35. Schedules and bills stay the same because their deletes are not repeated
    // here.
    EXPECT_EQ(counts(), "0/1/2/1/35");
}

// RAISE(ROLLBACK) ends the whole transaction inside SQLite. The connection must notice this, so
// the later commit throws and InTransaction is false.
TEST_F(ADOConnectionTest, StatementThatRollsBackTheTransactionItselfIsReported) {
    Session session(path_);
    ExecQuery(session.query, "CREATE TRIGGER abort_all BEFORE DELETE ON contact "
                             "BEGIN SELECT RAISE(ROLLBACK, 'everything undone'); END");
    session.connection->BeginTrans();
    ExecQuery(session.query, "delete from T_Schedule");
    EXPECT_THROW(ExecQuery(session.query, "delete from contact"), EADOError);
    EXPECT_THROW(session.connection->CommitTrans(), EADOError);  // nothing was committed
    EXPECT_FALSE(session.connection->InTransaction());
    OpenQuery(session.query, "select * from T_Schedule");
    // The schedule delete made before the failure is undone too, so both schedule rows remain.
    EXPECT_EQ(session.query->RecordCount(), 2);
    session.connection->BeginTrans();
    EXPECT_THROW(ExecQuery(session.query, "delete from contact"), EADOError);
    // A rollback after SQLite has already ended the transaction passes quietly. A second rollback,
    // with no transaction at all, throws.
    session.connection->RollbackTrans();  // already rolled back by SQLite: no error
    EXPECT_THROW(session.connection->RollbackTrans(), EADOError);
}

// BeginTrans returns the new nesting depth, and the inner level acts as a savepoint. Rolling it
// back undoes only the delete of every contact, while the outer commit keeps the single-row delete
// and leaves two contacts.
TEST_F(ADOConnectionTest, NestedTransactionsUseSavePoints) {
    Session session(path_);
    EXPECT_EQ(session.connection->BeginTrans(), 1);
    ExecQuery(session.query, "delete from contact where ContactID=1");
    EXPECT_EQ(session.connection->BeginTrans(), 2);
    ExecQuery(session.query, "delete from contact");
    session.connection->RollbackTrans();
    session.connection->CommitTrans();
    OpenQuery(session.query, "select * from contact");
    EXPECT_EQ(session.query->RecordCount(), 2);
}

// Closing the connection deactivates its open queries, and reopening a query reconnects the
// connection by itself.
TEST_F(ADOConnectionTest, ClosingTheConnectionClosesItsQueries) {
    Session session(path_);
    OpenQuery(session.query, "select * from custom");
    session.connection->Close();
    EXPECT_FALSE(session.query->Active());
    session.query->Open();  // reconnects
    EXPECT_TRUE(session.connection->Connected());
    EXPECT_EQ(session.query->RecordCount(), 36);
}

// Open accepts only row-returning statements and refuses the others before running them. The lone
// delete and the two-statement text both leave all 36 persons in place, and a missing table is
// reported as an error.
TEST_F(ADOConnectionTest, OpenRefusesAStatementWithoutRowsAndRunsNothing) {
    Session session(path_);
    session.query->SQL()->Add("delete from custom");
    EXPECT_THROW(session.query->Open(), EDatabaseError);
    OpenQuery(session.query, "select * from custom");
    EXPECT_EQ(session.query->RecordCount(), 36);
    EXPECT_THROW(OpenQuery(session.query, "select * from custom; delete from custom"), EADOError);
    EXPECT_THROW(OpenQuery(session.query, "select * from nosuchtable"), EADOError);
    OpenQuery(session.query, "select * from custom");
    EXPECT_EQ(session.query->RecordCount(), 36);
}

// AnalyseStatement moves TOP n to a trailing LIMIT n (before any final semicolon) and adds the
// connection's collation after compared literals. It also names the single updatable table, which
// is empty for joins, several tables, aggregates, DISTINCT and non-select statements.
TEST(ADODialectTest, RewritesTopAndFindsTheUpdatableTable) {
    const struct {
        const char* sql;
        const char* text;
        const char* table;
    } cases[] = {
        {"Select top 100 * from Custom", "Select * from Custom LIMIT 100", "Custom"},
        {"Select top 100 * from Custom where F_User='a'",
         "Select * from Custom where F_User='a' COLLATE LOCALE_NOCASE LIMIT 100", "Custom"},
        // Compared literals get the connection's collation; other literals and explicit ones stay.
        {"select * from t where a<>' ' and b = 'x' collate nocase and 'y'>=c and d like 'z%' and e in ('q')",
         "select * from t where a<>' ' COLLATE LOCALE_NOCASE and b = 'x' collate nocase and 'y' COLLATE "
         "LOCALE_NOCASE>=c and d like 'z%' and e in ('q')",
         "t"},
        {"update t set a='it''s' where b!='--'", "update t set a='it''s' COLLATE LOCALE_NOCASE where b!='--' COLLATE LOCALE_NOCASE", ""},
        {"select TOP 5 * from [custom] order by CustID;", "select * from [custom] order by CustID LIMIT 5;", "custom"},
        {"select * from [custom] where (a like'top 1%')AND(b=1)  ORDER BY CustID",
         "select * from [custom] where (a like'top 1%')AND(b=1)  ORDER BY CustID", "custom"},
        {"select max(CustCode) as T_Code from Custom", "select max(CustCode) as T_Code from Custom", ""},
        {"select * from a, b", "select * from a, b", ""},
        {"select * from a join b on a.x=b.x", "select * from a join b on a.x=b.x", ""},
        {"select distinct * from a", "select distinct * from a", ""},
        {"delete from T_Temp", "delete from T_Temp", ""},
        {"Select * From Contact where CustCode=:CustCode", "Select * From Contact where CustCode=:CustCode", "Contact"},
    };
    // Each case checks both the rewritten text and the table. A literal that holds "top 1%" must
    // stay untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const sqldialect::StatementShape shape = sqldialect::AnalyseStatement(c.sql);
        EXPECT_EQ(shape.text, c.text);
        EXPECT_EQ(shape.singleTable, c.table);
    }
    // Parameters are listed once each in first-seen order and matched without regard to case, and
    // a :x inside quotes is not a parameter. Here :A and :a count once, which gives A and B.
    EXPECT_EQ(sqldialect::AnalyseStatement("select * from t where a=:A and b=':x' and c=:a or d=:B").parameters,
              (std::vector<std::string>{"A", "B"}));
}

// Only letter case and trailing blanks are ignored; leading and inner blanks count, and a text
// sorts before a longer one it begins. "Z" against "a" gives 1 and "_" against "a" gives -1, which
// holds when letters compare as lower case.
TEST(ADODialectTest, TextComparisonIgnoresCaseAndTrailingBlanks) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"custom", "Custom", 0}, {"abc", "ABC  ", 0}, {"", "   ", 0}, {"a b", "a  b", 1},
                 {" a", "a", -1},        {"abc", "abd", -1},  {"ab", "abc", -1}, {"张三 ", "张三", 0},
                 {"Z", "a", 1},          {"_", "a", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.a) + " / " + c.b);
        const int r = sqldialect::CompareTextNoCaseRTrim(c.a, int(strlen(c.a)), c.b, int(strlen(c.b)));
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // Swapping the arguments must flip the sign, so the ordering agrees in both directions.
        const int s = sqldialect::CompareTextNoCaseRTrim(c.b, int(strlen(c.b)), c.a, int(strlen(c.a)));
        EXPECT_EQ((s > 0) - (s < 0), -c.sign);
    }
}

// A collation declared by an earlier schema must still resolve. The lookup and the unique check
// treat 'Ann  ' as 'ANN' and 'BOB ' as 'bob', and the integrity check still passes.
TEST_F(ADOConnectionTest, FileOfAnEarlierBuildStillOpensAndCompares) {
    // Earlier builds declared a collation of the program's own on text columns.
    const String earlier = folder_.File("earlier.mdb");
    BuildDatabase(earlier, {{"earlier.sql", "CREATE TABLE p (name TEXT(20) COLLATE NOCASE_RTRIM UNIQUE);"
                                            "INSERT INTO p VALUES ('Ann  '), ('bob');"}});
    Session session(earlier);
    OpenQuery(session.query, "select * from p where name='ANN'");
    EXPECT_EQ(session.query->RecordCount(), 1);
    EXPECT_THROW(ExecQuery(session.query, "insert into p values ('BOB ')"), EADOError);
    OpenQuery(session.query, "pragma integrity_check");
    EXPECT_EQ((*session.query->Fields())[0]->AsString(), "ok");
}

// len counts characters rather than bytes, so two Chinese characters and two letters give 4. A
// number is measured as its text, and NULL stays NULL.
TEST_F(ADOConnectionTest, LenCountsCharacters) {
    Session session(path_);
    OpenQuery(session.query, "select len('张三ab') as a, len('') as b, len(null) as c, len(12345) as d");
    EXPECT_EQ(session.query->FieldByName("a")->AsInteger(), 4);
    EXPECT_EQ(session.query->FieldByName("b")->AsInteger(), 0);
    EXPECT_TRUE(session.query->FieldByName("c")->IsNull());
    EXPECT_EQ(session.query->FieldByName("d")->AsInteger(), 5);
}

}  // namespace

namespace {

// Form descriptions set the components' properties by name.
TEST_F(ADOConnectionTest, ComponentsAreCreatedAndConfiguredByName) {
    // Registration comes first so that CreateComponent can find the classes by name.
    RegisterDataClasses();
    TComponent* owner = New<TComponent>(nullptr);
    auto* connection = dynamic_cast<TADOConnection*>(CreateComponent("TADOConnection", owner));
    ASSERT_NE(connection, nullptr);
    SetStrProp(connection, "ConnectionString", ConnectionStringFor(path_));
    SetEnumProp(connection, "Mode", "cmShareDenyNone");
    SetOrdProp(connection, "ConnectionTimeout", 5);
    EXPECT_EQ(connection->Mode(), cmShareDenyNone);
    auto* query = dynamic_cast<TADOQuery*>(CreateComponent("TADOQuery", owner));
    SetObjectProp(query, "Connection", connection);
    SetEnumProp(query, "CursorType", "ctStatic");
    // The SQL property is set from a list of lines, which are joined into the query text.
    SetPropValue(query, "SQL", TPropValue(std::vector<String>{"select *", "from info"}));
    auto* id = dynamic_cast<TField*>(CreateComponent("TAutoIncField", owner));
    SetStrProp(id, "FieldName", "id");
    SetOrdProp(id, "ReadOnly", 1);
    // Each field is owned by owner but gets the query as its parent, so the query opens with
    // exactly these two persistent fields.
    id->SetParentComponent(query);
    auto* name = dynamic_cast<TField*>(CreateComponent("TWideStringField", owner));
    SetStrProp(name, "FieldName", "name");
    SetOrdProp(name, "Size", 50);
    name->SetParentComponent(query);
    auto* source = dynamic_cast<TDataSource*>(CreateComponent("TDataSource", owner));
    SetObjectProp(source, "DataSet", query);
    // Setting Active last opens the query with the connection, fields and source all in place. The
    // first row's name is then checked, and the source is in browse state.
    SetOrdProp(query, "Active", 1);
    EXPECT_EQ(query->FieldCount(), 2);
    EXPECT_EQ(name->AsString(), "王海燕");
    EXPECT_EQ(source->State(), dsBrowse);
    owner->Free();  // frees fields, source, query and connection in reverse order
}

}  // namespace

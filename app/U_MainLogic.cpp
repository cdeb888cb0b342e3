#include "U_MainLogic.h"

#include "ADODB.h"
#include "ADOSqlite.h"
#include "DataSetWalk.h"
#include "Encoding.h"
#include "Lists.h"
#include "Log.h"
#include "Streams.h"
#include "Transaction.h"
#include "U_DataLogic.h"
#include "U_MainTexts.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {

TLogChannel LogCompact("compact");

// The folder of `file` with its delimiter ("" for a bare name).
String FolderOf(const String& file) {
    const std::size_t slash = file.find_last_of("\\/");
    return slash == String::npos ? String() : file.substr(0, slash + 1);
}

// A name ~CP<hex>.tmp in `folder` that no file holds yet; a leftover of an earlier run is skipped.
String FreeTempName(const String& folder) {
    static std::atomic<unsigned> counter{0};
    std::mt19937_64 random(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (std::uint64_t(counter++) << 48));
    for (;;) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
        const String name = folder + kCompactTempPrefix + hex + ".tmp";
        if (!FileExists(name) && !FileExists(name + "-journal"))
            return name;
    }
}

void RemoveCopy(const String& copy) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(Utf8ToPath(NativeFilePath(copy + suffix)), ec);
    }
}

}  // namespace

bool RenameOverFile(const String& from, const String& to, String& error) {
    std::error_code ec;
    fs::rename(Utf8ToPath(NativeFilePath(from)), Utf8ToPath(NativeFilePath(to)), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

namespace {

// Removes the files of `folder` whose names `leftover` accepts; what cannot be removed stays.
void RemoveFilesNamed(const String& folder, const std::function<bool(const String& name)>& leftover) {
    std::error_code ec;
    const fs::path path = Utf8ToPath(NativeFilePath(folder.empty() ? String(".") : folder));
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const String name = PathToUtf8(it->path().filename());
        if (!leftover(name)) continue;
        std::error_code removed;
        if (fs::remove(it->path(), removed))
            VLOG_TRACE(LogCompact, "removed the leftover %s", name.c_str());
    }
}

bool EndsWith(const String& text, const String& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void RemoveCompactionLeftovers(const String& file) {
    RemoveFilesNamed(FolderOf(file), [](const String& name) {
        return name.rfind(kCompactTempPrefix, 0) == 0 && (EndsWith(name, ".tmp") || EndsWith(name, ".tmp-journal"));
    });
}

void RemoveExportLeftovers(const String& folder) {
    RemoveFilesNamed(folder, [](const String& name) { return EndsWith(name, ".part") && name.size() > 5; });
}

bool CompactDatabaseFile(const String& file, const String& password, const TReplaceFileFunction& replace,
                         String* error) {
    RemoveCompactionLeftovers(file);
    const String copy = FreeTempName(FolderOf(file));
    String reason;
    try {
        {
            SqliteConnection source;
            source.Open(file, password, 2000);
            // Held until the source closes: nobody writes between the copy and the replace.
            source.Execute("PRAGMA locking_mode=EXCLUSIVE");
            source.Execute("BEGIN EXCLUSIVE");
            source.Execute("COMMIT");
            source.Execute("VACUUM INTO " + QuotedSql(NativeFilePath(copy)));
        }
        if (replace(copy, file, reason)) {
            VLOG_TRACE(LogCompact, "compacted %s", file.c_str());
            return true;
        }
        reason = "the compacted copy cannot replace the file: " + reason;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    RemoveCopy(copy);
    VLOG_WARN(LogCompact, "compacting %s failed: %s", file.c_str(), reason.c_str());
    if (error)
        *error = reason;
    return false;
}

// ---- Another database -------------------------------------------------------------------------

String OtherDatabaseConnectionString(const String& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=" + path + ";Persist Security Info=False;" +
           "Jet OLEDB:Database Password=" + kOtherDatabasePassword;
}

void SwitchConnection(TADOConnection* connection, const String& text) {
    const String previous = connection->ConnectionString();
    connection->Close();
    connection->SetConnectionString(text);
    try {
        connection->Open();
    } catch (...) {
        connection->Close();
        connection->SetConnectionString(previous);
        try {
            connection->Open();
        } catch (const std::exception& e) {
            VLOG_WARN(LogCompact, "reconnecting the previous database failed: %s", e.what());
        }
        throw;
    }
}

// ---- List views -------------------------------------------------------------------------------

String ContactListSql(bool allContacts, const String& operatorName) {
    if (allContacts)
        return "Select * from Contact order by ContactID";
    return "Select * from Contact where F_User=" + QuotedSql(operatorName);
}

// ---- Deletes ----------------------------------------------------------------------------------

namespace {

// `list` read again after a failed delete: the row the rollback took back shows again.
void ReadAgain(TADOQuery* list) {
    list->Close();
    list->Open();
}

}  // namespace

void DeleteGoodsWithLines(TADOConnection* connection, TADOQuery* goods, TADOQuery* temp) {
    const String code = goods->FieldByName("GoodsCode")->AsString();
    RunInTransaction(
        connection,
        [&] {
            ExecQuery(temp, "delete from T_BillDetail where GoodsCode=" + QuotedSql(code));
            goods->Delete();
        },
        [&] { ReadAgain(goods); });
}

void DeleteBillWithLines(TADOConnection* connection, TADOQuery* bills, TADOQuery* del) {
    RunInTransaction(
        connection,
        [&] {
            const String code = bills->FieldByName("BillCode")->AsString();
            bills->Delete();
            ExecQuery(del, "delete from T_BillDetail where BillCode=" + QuotedSql(code));
        },
        [&] { ReadAgain(bills); });
}

String ExcelExportFileName(const String& chosen) {
    const String name = Trim(chosen);
    return name.find(".xls") == String::npos ? name + ".xls" : name;
}

// ---- Person delete --------------------------------------------------------------------------------

String CodeInSql(const String& code) {
    bool number = !code.empty();
    for (std::size_t i = 0; i < code.size(); ++i)
        if (!(code[i] >= '0' && code[i] <= '9') && !(i == 0 && code[i] == '-' && code.size() > 1)) number = false;
    return number ? code : QuotedSql(code);
}

namespace {

// Runs `sql`, whose one parameter :text is `text`, on `query`. A text compared as a parameter takes
// the column's own collation, so the column's index serves: a literal would be compared through
// the locale's collation, row by row.
void ExecWithText(TADOQuery* query, const String& sql, const String& text) {
    query->Close();
    query->SQL()->Clear();
    query->SQL()->Add(sql);
    TParameters* parameters = query->Parameters();
    TParameter* parameter = parameters->FindParam("text");
    if (!parameter) parameter = parameters->AddParameter("text");
    parameter->Value = Variant(text);
    query->ExecSQL();
}

}  // namespace

String PersonLabel(TDataSet* persons) {
    const String code = persons->FieldByName("CustCode")->AsString();
    TField* company = persons->FindField("Company");
    const String name = company ? Trim(company->AsString()) : String();
    if (name.empty()) return code;
    return name + " (" + code + ")";
}

bool SameOwner(const String& owner, const String& operatorName) {
    return !owner.empty() && CompareStatementText(owner, operatorName) == 0;
}

std::vector<TBookmark> EveryRowBookmark(TDataSet* dataSet) {
    std::vector<TBookmark> marks;
    if (!dataSet->Active() || dataSet->IsEmpty()) return marks;
    TDataSetWalkScope walk(dataSet);
    marks.reserve(static_cast<std::size_t>(dataSet->RecordCount()));
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) marks.push_back(dataSet->Bookmark());
    return marks;
}

bool PersonsOwnedBy(TADOQuery* persons, const std::vector<TBookmark>& bookmarks, const String& operatorName) {
    if (!persons->Active() || persons->IsEmpty()) return false;
    if (bookmarks.empty()) return SameOwner(persons->FieldByName("F_User")->AsString(), operatorName);
    // The person's row stays current, also when a row cannot be read.
    TDataSetWalkScope walk(persons);
    for (const TBookmark& mark : bookmarks) {
        if (!persons->BookmarkValid(mark)) continue;
        persons->GotoBookmark(mark);
        if (!SameOwner(persons->FieldByName("F_User")->AsString(), operatorName)) return false;
    }
    return true;
}

namespace {

// Deletes the current person of `persons` after `linkedRows` (which reads what it needs first and
// then deletes the person's linked rows) in one transaction of `connection`; on failure the
// transaction is rolled back and the failure raised.
template <class LinkedRows>
void DeletePersonAfter(TADOConnection* connection, TADOQuery* persons, LinkedRows linkedRows) {
    const String code = persons->FieldByName("CustCode")->AsString();
    // Without a code no row can refer to the person: only the person goes.
    auto deleteLinked = code.empty() ? std::function<void()>() : linkedRows(code);
    RunInTransaction(
        connection,
        [&] {
            if (deleteLinked) deleteLinked();
            persons->Delete();
        },
        [&] {
            if (persons->State() != dsBrowse && persons->Active()) persons->Cancel();
        });
}

// Binds a person's code where the statement compares it as the code stands in a statement: a
// plain number as a number, anything else as a text (CodeInSql).
void BindCode(SqliteStatement& statement, int index, const String& code) {
    if (CodeInSql(code) == code) {
        sqlite3_bind_int64(statement.Handle(), index, std::stoll(code));
    } else {
        sqlite3_bind_text(statement.Handle(), index, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
    }
}

void BindText(SqliteStatement& statement, int index, const String& text) {
    sqlite3_bind_text(statement.Handle(), index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// Runs `statement` once to its end and makes it ready for the next person.
void RunOnce(SqliteStatement& statement) {
    try {
        while (statement.Step()) {
        }
    } catch (...) {
        statement.Reset();
        throw;
    }
    statement.Reset();
}

}  // namespace

void DeletePersonWithLinkedRows(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp) {
    DeletePersonAfter(connection, persons, [temp](const String& code) {
        std::vector<String> bills;
        OpenQuery(temp, "select * from T_Bill where CustCode=" + CodeInSql(code));
        for (temp->First(); !temp->Eof(); temp->Next()) bills.push_back(temp->FieldByName("BillCode")->AsString());
        temp->Close();
        return std::function<void()>([temp, code, bills] {
            ExecQuery(temp, "delete from Contact where CustCode=" + CodeInSql(code));
            ExecWithText(temp, "delete from T_Schedule where CustCode=:text", code);
            ExecQuery(temp, "delete from T_Bill where CustCode=" + CodeInSql(code));
            for (const String& bill : bills) ExecWithText(temp, "delete from T_BillDetail where BillCode=:text", bill);
        });
    });
}

namespace {

// The statements of DeletePersonWithLinkedRows, made once for the many persons of one delete: the
// same reads and deletes, each person's values bound.
class TPersonDeleteStatements {
public:
    explicit TPersonDeleteStatements(SqliteConnection& db)
        : bills_(db.Prepare("select BillCode from T_Bill where CustCode=?")),
          contacts_(db.Prepare("delete from Contact where CustCode=?")),
          activities_(db.Prepare("delete from T_Schedule where CustCode=?")),
          billRows_(db.Prepare("delete from T_Bill where CustCode=?")),
          lines_(db.Prepare("delete from T_BillDetail where BillCode=?")) {}

    void Delete(TADOConnection* connection, TADOQuery* persons) {
        DeletePersonAfter(connection, persons, [this](const String& code) {
            std::vector<String> bills;
            BindCode(bills_, 1, code);
            try {
                while (bills_.Step()) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(bills_.Handle(), 0));
                    bills.push_back(text ? String(text, std::size_t(sqlite3_column_bytes(bills_.Handle(), 0))) : String());
                }
            } catch (...) {
                bills_.Reset();
                throw;
            }
            bills_.Reset();
            return std::function<void()>([this, code, bills] {
                BindCode(contacts_, 1, code);
                RunOnce(contacts_);
                BindText(activities_, 1, code);
                RunOnce(activities_);
                BindCode(billRows_, 1, code);
                RunOnce(billRows_);
                for (const String& bill : bills) {
                    BindText(lines_, 1, bill);
                    RunOnce(lines_);
                }
            });
        });
    }

private:
    SqliteStatement bills_, contacts_, activities_, billRows_, lines_;
};

}  // namespace

namespace {

// Keeps the controls of `list` from following it while it lives; they see the list once at the end.
class TControlsAway {
public:
    explicit TControlsAway(TDataSet* list) : list_(list) { list_->DisableControls(); }
    ~TControlsAway() {
        try {
            list_->EnableControls();
        } catch (const std::exception& e) {
            // A detail list that cannot be read now is read again with the next move.
            VLOG_WARN(LogCompact, "showing the person list after a delete: %s", e.what());
        }
    }
    TControlsAway(const TControlsAway&) = delete;
    TControlsAway& operator=(const TControlsAway&) = delete;

private:
    TDataSet* list_;
};

// The persons deleted since the last write: one transaction of the connection around their save
// points, written together. Undone if still open when it goes.
class TPersonDeleteBatch {
public:
    TPersonDeleteBatch(TADOConnection* connection, TPersonDeleteOutcome& outcome)
        : connection_(connection), outcome_(outcome) {}
    ~TPersonDeleteBatch() { Undo(); }
    TPersonDeleteBatch(const TPersonDeleteBatch&) = delete;
    TPersonDeleteBatch& operator=(const TPersonDeleteBatch&) = delete;

    void Open() {
        if (open_) return;
        connection_->BeginTrans();
        open_ = true;
        started_ = std::chrono::steady_clock::now();
    }
    void Add() { ++pending_; }
    int AgeMs() const {
        return open_ ? int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   started_)
                               .count())
                     : 0;
    }
    // Writes the pending persons; a failed write undoes them all and is raised.
    void Write() {
        if (!open_) return;
        open_ = false;
        try {
            connection_->CommitTrans();
        } catch (...) {
            open_ = true;
            Undo();
            throw;
        }
        outcome_.Deleted += pending_;
        pending_ = 0;
    }
    // Undoes the pending persons (also when the engine has already undone them itself).
    void Undo() {
        if (!open_) return;
        open_ = false;
        try {
            if (connection_->InTransaction()) connection_->RollbackTrans();
        } catch (const std::exception& e) {
            VLOG_WARN(LogCompact, "undoing a person delete: %s", e.what());
        }
        if (pending_ > 0) {
            outcome_.NotDone += pending_;
            outcome_.ListDiffers = true;
        }
        pending_ = 0;
    }
    // Whether the engine still holds the transaction (a failure of the file may have ended it).
    bool Alive() { return open_ && connection_->Database().InTransaction(); }

private:
    TADOConnection* connection_;
    TPersonDeleteOutcome& outcome_;
    bool open_ = false;
    int pending_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace

TPersonDeleteOutcome RunPersonDelete(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp,
                                     const std::vector<TBookmark>& bookmarks, const TPersonDeleteRun& run) {
    TPersonDeleteOutcome outcome;
    std::vector<TBookmark> marks = bookmarks;
    if (marks.empty() && persons->Active() && !persons->IsEmpty()) marks.push_back(persons->Bookmark());
    outcome.Total = int(marks.size());
    if (marks.empty()) return outcome;
    // The scratch query is left closed, as the statements it would run leave it.
    temp->Close();
    TControlsAway away(persons);
    TPersonDeleteBatch batch(connection, outcome);
    // A failure that is no one person's (the statements cannot be made, the batch cannot be
    // written): the delete stops.
    auto writeFailed = [&](const std::exception& e) {
        const auto* file = dynamic_cast<const EDatabaseFileError*>(&e);
        outcome.Failed.push_back(TFailedPersonDelete{String(), file ? file->Message : String(e.what()), file != nullptr,
                                                     false});
        outcome.Stopped = true;
        outcome.StoppedByFileFault = file != nullptr;
    };
    std::optional<TPersonDeleteStatements> statements;
    try {
        statements.emplace(connection->Database());
    } catch (const std::exception& e) {
        writeFailed(e);
        outcome.NotDone = outcome.Total;
        return outcome;
    }
    int done = 0;
    for (const TBookmark& mark : marks) {
        ++done;
        // A row gone meanwhile (another delete, a re-read) is skipped.
        if (!persons->BookmarkValid(mark)) continue;
        persons->GotoBookmark(mark);
        const String label = PersonLabel(persons);
        batch.Open();
        try {
            statements->Delete(connection, persons);
            batch.Add();
        } catch (const EDatabaseFileError& e) {
            // Every later person would meet the same file: stop here, keeping what is written.
            outcome.Failed.push_back(TFailedPersonDelete{label, e.Message, true, !persons->BookmarkValid(mark)});
            outcome.Stopped = outcome.StoppedByFileFault = true;
            outcome.NotDone += outcome.Total - done + 1;
            if (batch.Alive()) {
                try {
                    batch.Write();
                } catch (const std::exception& e) {
                    VLOG_WARN(LogCompact, "writing the persons deleted before a failure: %s", e.what());
                }
            } else {
                batch.Undo();
            }
            break;
        } catch (const ERowConflictError& e) {
            outcome.Failed.push_back(TFailedPersonDelete{
                label, e.Kind == TRowConflict::Deleted ? MainTexts::PersonGoneByOther : MainTexts::PersonChangedByOther,
                false, !persons->BookmarkValid(mark), true});
            if (!batch.Alive()) batch.Undo();
        } catch (const std::exception& e) {
            outcome.Failed.push_back(TFailedPersonDelete{label, e.what(), false, !persons->BookmarkValid(mark)});
            if (!batch.Alive()) batch.Undo();
        }
        const bool last = done == outcome.Total;
        if (!last && batch.AgeMs() < run.WriteEveryMs) continue;
        try {
            batch.Write();
        } catch (const std::exception& e) {
            writeFailed(e);
            outcome.NotDone += outcome.Total - done;
            break;
        }
        if (!last && run.BetweenPersons && !run.BetweenPersons(done, outcome.Total)) {
            outcome.Stopped = true;
            outcome.NotDone += outcome.Total - done;
            break;
        }
    }
    return outcome;
}

std::vector<TFailedPersonDelete> DeletePersons(TADOConnection* connection, TADOQuery* persons, TADOQuery* temp,
                                               const std::vector<TBookmark>& bookmarks) {
    return RunPersonDelete(connection, persons, temp, bookmarks).Failed;
}

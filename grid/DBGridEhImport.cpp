#include "DBGridEhImport.h"

#include "DBGridEhSelection.h"

#include <optional>

String ImportErrorQuestion(const String& message) {
    return "Error during insert value:\n" + message + "\n\nIgnore error?";
}

TDBGridEhImport::TDBGridEhImport() : columns_(std::make_unique<TColumnsEhList>()) {}

TDBGridEhImport::~TDBGridEhImport() = default;

std::string TDBGridEhImport::ReadAll() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::int64_t n = stream_->Read(buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void TDBGridEhImport::ReadRow(TColumnsEhList* columns) {
    for (int i = 0; i < columns->Count(); ++i) ReadCell(columns->ColumnAt(i));
}

TField* ColumnTargetField(TColumnEh* column) {
    TField* field = column->Field();
    if (!field || !field->Lookup()) return field;
    if (field->KeyFields.empty() || !field->DataSet()) return nullptr;
    return field->DataSet()->FindField(field->KeyFields);
}

bool TDBGridEhImport::StartEdit(TField* target) {
    TDataSet* ds = target->DataSet();
    if (!ds || !ds->CanModify()) return false;
    ds->Edit();
    return ds->State() == dsEdit || ds->State() == dsInsert;
}

void TDBGridEhImport::WriteGuarded(const std::function<void()>& write) {
    try {
        write();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        if (ignoreAll_) return;
        const TImportErrorAnswer answer =
            Hooks.AskIgnoreError ? Hooks.AskIgnoreError(ImportErrorQuestion(e.Message)) : TImportErrorAnswer::Stop;
        if (answer == TImportErrorAnswer::Stop) throw EAbort("Operation aborted");
        if (answer == TImportErrorAnswer::IgnoreAll) ignoreAll_ = true;
    }
}

void TDBGridEhImport::InsertLoop(TDataSet* ds, bool appendMode, TColumnsEhList* columns) {
    while (!eos_) {
        if (appendMode)
            ds->Append();
        else
            ds->Insert();
        ReadRow(columns);
        ds->Post();
        if (!appendMode) ds->Next();
    }
}

void TDBGridEhImport::ImportStream(TStream* stream, bool all) {
    stream_ = stream;
    eos_ = false;
    ignoreAll_ = false;
    DBGridEh->Host().FillImportHooks(Hooks);
    TDataSet* ds = DBGridEh->DataSet();
    if (!ds || !ds->Active()) return;
    // All rows: read from the first record and the first visible column on, like an import without
    // a selection.
    if (all) StartAtTop(ds);
    const bool inserting = ds->State() == dsInsert;
    const bool appendMode = ds->Eof();
    const TDBGridEhWalkSelection selection = all ? TDBGridEhWalkSelection() : CurrentSelection();

    // Not while inserting: the row position is kept and restored (the guard saves none then).
    std::optional<TDBGridEhWalkGuard> guard;
    if (inserting)
        ds->DisableControls();
    else
        guard.emplace(ds);
    try {
        ChooseColumns(selection);
        ReadHeader();
        if (inserting)
            InsertLoop(ds, appendMode, columns_.get());
        else
            ReadOverRecords(ds, selection);
        // The last record read is posted here, so that its failure is told. A record the person was
        // inserting when the import began is not the import's to post (the insert loop posts its own).
        if (!inserting && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Post();
    } catch (...) {
        // The record being written goes back to what it was: no half-written row is posted.
        try {
            if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
        } catch (const Exception&) {
        }
        if (inserting) ds->EnableControls();
        throw;
    }
    if (inserting) ds->EnableControls();
    guard.reset();
    ReadTrailer();
}

void TDBGridEhImport::StartAtTop(TDataSet* ds) {
    if (Hooks.ClearSelection)
        Hooks.ClearSelection();
    else if (DBGridEh->Selection())
        DBGridEh->Selection()->ClearSelection();
    ds->First();
    TDBGridColumnsEh* columns = DBGridEh->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        if (columns->ColumnAt(i)->Visible()) {
            if (Hooks.SetCurrentColumn)
                Hooks.SetCurrentColumn(i);
            else
                DBGridEh->Host().SetGridCurrentColumn(i);
            break;
        }
}

TDBGridEhWalkSelection TDBGridEhImport::CurrentSelection() const {
    return Hooks.Selection ? Hooks.Selection() : WalkSelectionOf(DBGridEh->Selection());
}

void TDBGridEhImport::UseColumns(const std::vector<TColumnEh*>& columns) {
    columns_->Clear();
    for (TColumnEh* column : columns) columns_->Add(column);
}

// Without a selection: the visible columns from the current one on; with one, its columns.
void TDBGridEhImport::ChooseColumns(const TDBGridEhWalkSelection& selection) {
    TDBGridColumnsEh* columns = DBGridEh->Columns();
    switch (selection.Type) {
    case gstNon: {
        const int current = Hooks.CurrentColumn ? Hooks.CurrentColumn() : DBGridEh->Host().GridCurrentColumn();
        UseColumns(VisibleColumnsBetween(columns, current < 0 ? 0 : current, columns->Count() - 1));
        break;
    }
    case gstRectangle: UseColumns(VisibleColumnsBetween(columns, selection.LeftCol, selection.RightCol)); break;
    case gstColumns: UseColumns(selection.Columns); break;
    case gstRecordBookmarks:
    case gstAll: UseColumns(VisibleColumnsBetween(columns, 0, columns->Count() - 1)); break;
    }
}

// Without a selection: from the current record to the last, the rows left over appended when the
// grid allows it; with one, over its records.
void TDBGridEhImport::ReadOverRecords(TDataSet* ds, const TDBGridEhWalkSelection& selection) {
    switch (selection.Type) {
    case gstNon:
        ReadToEnd(ds);
        if (!eos_ && Hooks.AllowAppend.value_or(DBGridEh->Host().GridAllowsAppend()))
            InsertLoop(ds, true, columns_.get());
        break;
    case gstRecordBookmarks: ReadIntoBookmarks(ds, selection.Rows); break;
    case gstRectangle: ReadIntoRange(ds, selection.TopRow, selection.BottomRow); break;
    case gstColumns:
    case gstAll:
        ds->First();
        ReadToEnd(ds);
        break;
    }
}

void TDBGridEhImport::ReadToEnd(TDataSet* ds) {
    while (!ds->Eof() && !eos_) {
        ReadRow(columns_.get());
        ds->Next();
    }
}

// The selected records that still exist, in the list's order.
void TDBGridEhImport::ReadIntoBookmarks(TDataSet* ds, const std::vector<TBookmark>& rows) {
    for (const TBookmark& bookmark : rows) {
        if (eos_) break;
        if (!ds->BookmarkValid(bookmark)) continue;
        ds->GotoBookmark(bookmark);
        ReadRow(columns_.get());
    }
}

// From the rectangle's top record to its bottom one (nothing when the top one is gone).
void TDBGridEhImport::ReadIntoRange(TDataSet* ds, const TBookmark& top, const TBookmark& bottom) {
    if (top.empty() || !ds->BookmarkValid(top)) return;
    ds->GotoBookmark(top);
    while (!ds->Eof() && !eos_) {
        const bool last = CompareBookmarksOf(ds, ds->Bookmark(), bottom) == 0;
        ReadRow(columns_.get());
        if (last) break;
        ds->Next();
    }
}

void TDBGridEhImport::ImportFile(const String& fileName, bool all) {
    TFileStream file(fileName, fmOpenRead);
    ImportStream(&file, all);
}


// ---- Routines ----------------------------------------------------------------------------------------------

namespace {

std::unique_ptr<TDBGridEhImport> ImporterFor(TDBGridEhImportClass importClass, TDBGridEhCore* grid,
                                             const TDBGridEhImportHooks& hooks) {
    std::unique_ptr<TDBGridEhImport> importer = importClass();
    importer->DBGridEh = grid;
    importer->Hooks = hooks;
    return importer;
}

}  // namespace

void LoadGridFromImportStream(TDBGridEhImportClass importClass, TDBGridEhCore* grid, TStream* stream, bool all,
                              const TDBGridEhImportHooks& hooks) {
    ImporterFor(importClass, grid, hooks)->ImportStream(stream, all);
}

void LoadGridFromImportFile(TDBGridEhImportClass importClass, TDBGridEhCore* grid, const String& fileName, bool all,
                            const TDBGridEhImportHooks& hooks) {
    ImporterFor(importClass, grid, hooks)->ImportFile(fileName, all);
}

// The grid's import walk: rows read from a stream go over the grid's records by its selection, or
// are inserted or appended. The formats are in DBGridEhImpExpText.h and DBGridEhImpExpVCLDBIF.h.
//
// Classes in this file:
//   TDBGridEhImportHooks       what an import asks of the grid beyond its core
//   TImportRowsEh              the rows of a stream read whole, handed out cell by cell
//   TDBGridEhImport            the import walk; the reading steps do nothing
//
// Routines: LoadGridFromImportStream, LoadGridFromImportFile.
//
// An import reads and checks its whole stream before it changes anything: a malformed stream is
// refused with nothing written. A record whose post fails is cancelled (the records posted before it
// stay) and the failure goes on to the caller.
#pragma once

#include "DBGridEhExport.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The answer to "Ignore error?" after a value that could not be written.
enum class TImportErrorAnswer { Ignore, Stop, IgnoreAll };

struct TDBGridEhImportHooks {
    // Unset: the grid's selection.
    std::function<TDBGridEhWalkSelection()> Selection;
    // Unset: the grid's selection object cleared.
    std::function<void()> ClearSelection;
    // The current column as an index into Columns (-1: none). Unset: the grid's.
    std::function<int()> CurrentColumn;
    std::function<void(int index)> SetCurrentColumn;
    // Rows left over after the last record are appended. Unset: when the grid's AllowedOperations
    // hold alopAppendEh.
    std::optional<bool> AllowAppend;
    // Asked with the whole question text. Unset: the grid asks the person (Yes, No, All); a grid
    // that cannot ask answers Stop.
    std::function<TImportErrorAnswer(const String& question)> AskIgnoreError;
};

// The field a column's value goes to: its field, or for a lookup column the data set's field named by
// the lookup's KeyFields (nullptr when there is none).
TField* ColumnTargetField(TColumnEh* column);

// The question after a value that could not be written: "Error during insert value:", the
// message, "Ignore error?".
String ImportErrorQuestion(const String& message);

// The rows of a stream, read and checked whole by ReadHeader, handed to ReadCell one cell at a time.
template <class Cell>
struct TImportRowsEh {
    std::vector<std::vector<Cell>> Rows;
    std::size_t NextRow = 0;
    const std::vector<Cell>* Row = nullptr;  // the row being read
    std::size_t NextCell = 0;

    void Reset(std::vector<std::vector<Cell>> rows) {
        Rows = std::move(rows);
        NextRow = 0;
        Row = nullptr;
        NextCell = 0;
    }
    const Cell& TakeCell() { return (*Row)[NextCell++]; }
};

class TDBGridEhImport : public TObject {
    VESTREL_CLASS(TDBGridEhImport, TObject)
public:
    TDBGridEhImport();
    ~TDBGridEhImport() override;

    TDBGridEhCore* DBGridEh = nullptr;
    TDBGridEhImportHooks Hooks;

    virtual void ImportStream(TStream* stream, bool all);
    virtual void ImportFile(const String& fileName, bool all);

protected:
    // The formats' ReadHeader reads and checks the whole stream; ReadRow hands its rows out.
    virtual void ReadHeader() {}
    virtual void ReadTrailer() {}
    virtual void ReadRow(TColumnsEhList* columns);
    virtual void ReadCell(TColumnEh* column) {}

    TStream* Stream() const { return stream_; }
    bool Eos() const { return eos_; }
    void SetEos(bool value) { eos_ = value; }
    // Puts the target's data set in edit state; false when it cannot be edited now.
    static bool StartEdit(TField* target);
    // Runs `write`; a failure of the Exception family asks whether to go on (EAbort when not).
    void WriteGuarded(const std::function<void()>& write);
    // The whole rest of the stream.
    std::string ReadAll();
    // Reads the next of the rows that ReadHeader took in, into the columns by position: cells past
    // the last column are dropped, columns past the last cell keep their contents. Eos after the
    // last row.
    template <class Cell>
    void ReadNextRow(TImportRowsEh<Cell>& rows, TColumnsEhList* columns);

private:
    // The steps of ImportStream, in order.
    void StartAtTop(TDataSet* ds);
    TDBGridEhWalkSelection CurrentSelection() const;
    void ChooseColumns(const TDBGridEhWalkSelection& selection);
    void ReadOverRecords(TDataSet* ds, const TDBGridEhWalkSelection& selection);
    void ReadToEnd(TDataSet* ds);
    void ReadIntoBookmarks(TDataSet* ds, const std::vector<TBookmark>& rows);
    void ReadIntoRange(TDataSet* ds, const TBookmark& top, const TBookmark& bottom);
    void InsertLoop(TDataSet* ds, bool appendMode, TColumnsEhList* columns);
    void UseColumns(const std::vector<TColumnEh*>& columns);

    TStream* stream_ = nullptr;
    std::unique_ptr<TColumnsEhList> columns_;
    bool eos_ = false;
    bool ignoreAll_ = false;
};

template <class Cell>
void TDBGridEhImport::ReadNextRow(TImportRowsEh<Cell>& rows, TColumnsEhList* columns) {
    if (rows.NextRow >= rows.Rows.size()) return SetEos(true);
    rows.Row = &rows.Rows[rows.NextRow++];
    rows.NextCell = 0;
    for (int i = 0; i < columns->Count() && rows.NextCell < rows.Row->size(); ++i) ReadCell(columns->ColumnAt(i));
    SetEos(rows.NextRow >= rows.Rows.size());
}

using TDBGridEhImportClass = std::unique_ptr<TDBGridEhImport> (*)();
template <class T>
std::unique_ptr<TDBGridEhImport> NewGridImport() {
    return std::make_unique<T>();
}

void LoadGridFromImportStream(TDBGridEhImportClass importClass, TDBGridEhCore* grid, TStream* stream, bool all,
                              const TDBGridEhImportHooks& hooks = TDBGridEhImportHooks());
void LoadGridFromImportFile(TDBGridEhImportClass importClass, TDBGridEhCore* grid, const String& fileName, bool all,
                            const TDBGridEhImportHooks& hooks = TDBGridEhImportHooks());

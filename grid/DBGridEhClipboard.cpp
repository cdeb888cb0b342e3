#include "DBGridEhClipboard.h"

#include "DBGridEhSelection.h"
#include "Dialogs.h"
#include "Encoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

UINT VCLDBIFClipboardFormat() {
    static const UINT format = RegisterClipboardFormatW(L"VCLDBIF");
    return format;
}

UINT CsvClipboardFormat() {
    static const UINT format = RegisterClipboardFormatW(L"Csv");
    return format;
}

UINT RtfClipboardFormat() {
    static const UINT format = RegisterClipboardFormatW(L"Rich Text Format");
    return format;
}

namespace {

// The clipboard, open for one copy.
class TOpenClipboard {
public:
    explicit TOpenClipboard(HWND owner) {
        if (!OpenClipboard(owner)) throw Exception("Cannot open clipboard");
    }
    ~TOpenClipboard() { CloseClipboard(); }
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

// Hands a block of `size` bytes to the clipboard under `format`: movable and shared, filled by `fill`.
template <class Fill>
void Place(UINT format, std::size_t size, Fill fill) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | (size ? 0 : GMEM_ZEROINIT), size ? size : 1);
    if (!block) throw Exception("Out of memory");
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        throw Exception("Out of memory");
    }
    if (size) fill(static_cast<char*>(memory));
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) {
        GlobalFree(block);
        throw Exception("Cannot place the data on the clipboard");
    }
}

// Places `head` followed by the content of `stream`.
void PlaceStream(UINT format, TBlockStreamEh& stream, const std::string& head = std::string()) {
    Place(format, head.size() + static_cast<std::size_t>(stream.Size()), [&](char* memory) {
        std::memcpy(memory, head.data(), head.size());
        stream.CopyTo(memory + head.size());
    });
}

std::unique_ptr<TDBGridEhExport> NewExporter(TDBGridEhExportClass exportClass, TCustomDBGridEh* grid) {
    std::unique_ptr<TDBGridEhExport> exporter = exportClass();
    exporter->DBGridEh = grid->Core();  // the export takes the grid's own handlers
    return exporter;
}

// Empties `stream` and writes the grid's rows into it with `exportClass`, then a NUL when `nul` is
// set; returns the cells whose text the format could not carry whole.
int ExportInto(TBlockStreamEh& stream, TDBGridEhExportClass exportClass, TCustomDBGridEh* grid, bool all, bool nul) {
    stream.SetSize(0);
    std::unique_ptr<TDBGridEhExport> exporter = NewExporter(exportClass, grid);
    exporter->ExportStream(&stream, all);
    if (nul) stream.WriteBuffer("", 1);
    return exporter->LostTextCells();
}

// The RTF document: its head is known once the rows are written, and goes before them in the block.
void PlaceRtf(TBlockStreamEh& stream, TCustomDBGridEh* grid, bool all) {
    stream.SetSize(0);
    std::unique_ptr<TDBGridEhExport> exporter = NewExporter(&NewGridExport<TDBGridEhExportAsRTF>, grid);
    const std::string head = static_cast<TDBGridEhExportAsRTF&>(*exporter).ExportBody(&stream, all);
    stream.WriteBuffer("", 1);
    PlaceStream(RtfClipboardFormat(), stream, head);
}

// Re-enables the data set's controls at the end of a copy.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet* dataSet) : dataSet_(dataSet) {
        if (dataSet_) dataSet_->DisableControls();
    }
    ~TControlsDisabled() {
        if (dataSet_) dataSet_->EnableControls();
    }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* dataSet_;
};

}  // namespace

String CopyLostCharactersNote(int cells, LANGID language) {
    const String count = std::to_string(cells);
    if (PRIMARYLANGID(language) == LANG_CHINESE)
        return "有 " + count +
               " 个单元格含有系统代码页（GBK）以外的字符：复制的文本和RTF格式原样保留了它们，"
               "在“Csv”格式和表格交换格式中它们成了“?”。";
    return count +
           " cells hold characters outside the system's code page: the copied text and RTF keep them; in the "
           "\"Csv\" format and the grid interchange format they became \"?\".";
}

namespace {

int CopyToClipboard(TCustomDBGridEh* grid, bool all) {
    TOpenClipboard clipboard(grid->Handle());
    TControlsDisabled disabled(grid->Core()->DataSet());
    EmptyClipboard();
    // One stream for every format, kept in blocks that never move and reused from format to format.
    TBlockStreamEh stream;
    // The text goes as Unicode, every character kept (the system derives CF_TEXT from it).
    ExportInto(stream, &NewGridExport<TDBGridEhExportAsUnicodeText>, grid, all, true);
    String utf8(static_cast<std::size_t>(stream.Size()), '\0');
    stream.CopyTo(utf8.data());
    const WideString wide = Utf8ToUtf16(utf8);
    Place(CF_UNICODETEXT, wide.size() * sizeof(char16_t),
          [&](char* memory) { std::memcpy(memory, wide.data(), wide.size() * sizeof(char16_t)); });
    // The 8-bit formats: a character outside the code page becomes '?' there.
    int lost = ExportInto(stream, &NewGridExport<TDBGridEhExportAsCSV>, grid, all, true);
    PlaceStream(CsvClipboardFormat(), stream);
    PlaceRtf(stream, grid, all);
    // An empty interchange block would hide the text from a later paste: nothing selected, none placed.
    lost = std::max(lost, ExportInto(stream, &NewGridExport<TDBGridEhExportAsVCLDBIF>, grid, all, false));
    if (stream.Size() > 0) PlaceStream(VCLDBIFClipboardFormat(), stream);
    return lost;
}

}  // namespace

int DBGridEh_DoCopyAction(TCustomDBGridEh* grid, bool all) {
    const int lost = CopyToClipboard(grid, all);
    // Said once the clipboard is closed again.
    if (lost > 0) MessageDlg(CopyLostCharactersNote(lost, GetUserDefaultUILanguage()), mtInformation, TMsgDlgButtons{mbOK});
    return lost;
}

// ---- Paste, cut and delete ---------------------------------------------------------------------------------

namespace {

// The whole block of `format` (nothing when there is none or it cannot be locked).
bool ReadClipboardBlock(UINT format, std::string& bytes) {
    HANDLE block = GetClipboardData(format);
    if (!block) return false;
    const void* memory = GlobalLock(block);
    if (!memory) return false;
    bytes.assign(static_cast<const char*>(memory), GlobalSize(block));
    GlobalUnlock(block);
    return true;
}

bool Editing(TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

// Sets each modifiable column of the current record to null (not posted).
void ClearColumns(const std::vector<TColumnEh*>& columns) {
    for (TColumnEh* column : columns) {
        if (!column->CanModify(false)) continue;
        TField* target = ColumnTargetField(column);
        TDataSet* ds = target ? target->DataSet() : nullptr;
        if (!ds || !ds->CanModify()) continue;
        ds->Edit();
        if (Editing(ds)) target->Clear();
    }
}

}  // namespace

void DBGridEh_DoPasteAction(TCustomDBGridEh* grid, bool all) {
    std::string bytes;
    bool interchange = false;
    {
        // Closed before the rows are written: questions may come up meanwhile.
        TOpenClipboard clipboard(grid->Handle());
        if (IsClipboardFormatAvailable(VCLDBIFClipboardFormat()) && ReadClipboardBlock(VCLDBIFClipboardFormat(), bytes))
            interchange = true;
        else if (!IsClipboardFormatAvailable(CF_TEXT) || !ReadClipboardBlock(CF_TEXT, bytes))
            return;
    }
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    if (interchange)
        LoadGridFromImportStream(&NewGridImport<TDBGridEhImportAsVCLDBIF>, grid->Core(), &stream, all);
    else
        LoadGridFromImportStream(&NewGridImport<TDBGridEhImportAsText>, grid->Core(), &stream, all);
}

void DBGridEh_DoCutAction(TCustomDBGridEh* grid, bool all) {
    DBGridEh_DoCopyAction(grid, all);
    DBGridEh_DoDeleteAction(grid, all);
}

void DBGridEh_DoDeleteAction(TCustomDBGridEh* grid, bool all) {
    TDBGridEhSelection* selection = grid->Selection();
    const TDBGridEhSelectionType kind = all ? gstAll : grid->SelectionType();
    TDataSet* ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (kind == gstNon || !ds || !selection) return;

    if (grid->Options().Contains(dgConfirmDelete)) {
        String question;
        // Every record or whole columns are asked about as several rows and a block of cells are.
        if (kind == gstRecordBookmarks)
            question = selection->Rows()->Count() < 2 ? "Delete record?" : "Delete all selected records?";
        else if (kind == gstAll)
            question = "Delete all selected records?";
        else if (kind == gstRectangle || kind == gstColumns)
            question = "Clear selected cells?";
        if (!question.empty() && MessageDlg(question, mtConfirmation, mbOKCancel) == mrCancel) return;
    }

    TControlsDisabled disabled(ds);
    const TBookmark saved = ds->Active() && !ds->IsEmpty() ? ds->Bookmark() : TBookmark();
    auto restore = [&] {
        if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
    };
    TDBGridColumnsEh* columns = grid->Columns();
    try {
        switch (kind) {
        case gstRecordBookmarks: {
            std::vector<TBookmark> rows;
            for (int i = 0; i < selection->Rows()->Count(); ++i) rows.push_back(selection->Rows()->Items(i));
            for (const TBookmark& row : rows) {
                if (!ds->BookmarkValid(row)) continue;
                ds->GotoBookmark(row);
                ds->Delete();
            }
            selection->ClearSelection();
            break;
        }
        case gstRectangle: {
            TDBGridEhSelectionRect* rect = selection->Rect();
            const std::vector<TColumnEh*> cleared = VisibleColumnsBetween(columns, rect->LeftCol(), rect->RightCol());
            const TBookmark bottom = rect->BottomRow();
            if (!rect->TopRow().empty() && ds->BookmarkValid(rect->TopRow())) {
                ds->GotoBookmark(rect->TopRow());
                while (!ds->Eof()) {
                    const bool last = CompareBookmarksOf(ds, ds->Bookmark(), bottom) == 0;
                    ClearColumns(cleared);
                    if (last) break;
                    ds->Next();
                }
            }
            restore();
            break;
        }
        case gstColumns: {
            std::vector<TColumnEh*> cleared;
            for (int i = 0; i < selection->Columns()->Count(); ++i) cleared.push_back(selection->Columns()->ColumnAt(i));
            for (ds->First(); !ds->Eof(); ds->Next()) ClearColumns(cleared);
            restore();
            break;
        }
        case gstAll:
            ds->First();
            // Stops when a delete takes nothing away (a data set that keeps its rows).
            while (!ds->IsEmpty()) {
                const int before = ds->RecordCount();
                ds->Delete();
                if (ds->RecordCount() >= before) break;
            }
            break;
        case gstNon:
            break;
        }
    } catch (...) {
        // A record whose change was refused goes back to what it was.
        try {
            if (Editing(ds)) ds->Cancel();
        } catch (const Exception&) {
        }
        throw;
    }
}

bool DBGridEh_CanDeleteSelection(TCustomDBGridEh* grid) {
    TDataSet* ds = grid->DataLink()->DataSet();
    if (!grid->DataLink()->Active() || grid->ReadOnly() || !ds || ds->IsEmpty() || !ds->CanModify()) return false;
    const TDBGridEhAllowedOperations allowed = grid->AllowedOperations();
    switch (grid->SelectionType()) {
    case gstRecordBookmarks:
    case gstAll: return allowed.Contains(alopDeleteEh);
    case gstRectangle:
    case gstColumns: return allowed.Contains(alopUpdateEh);
    default: return false;
    }
}

bool DBGridEh_CanCut(TCustomDBGridEh* grid) {
    return grid->SelectionType() != gstNon && grid->DataLink()->Active() && DBGridEh_CanDeleteSelection(grid);
}

bool DBGridEh_CanPaste(TCustomDBGridEh* grid) {
    TDataSet* ds = grid->DataLink()->DataSet();
    if (!grid->DataLink()->Active() || grid->ReadOnly() || !ds || !ds->CanModify()) return false;
    if (!IsClipboardFormatAvailable(VCLDBIFClipboardFormat()) && !IsClipboardFormatAvailable(CF_TEXT)) return false;
    return ds->State() == dsInsert || grid->AllowedOperations().Contains(alopUpdateEh);
}

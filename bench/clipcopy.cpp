// Benchmark of the data grid's copy to the clipboard (driven by bench/run-clipboard.sh).
//
//   clipcopy DATABASE
//
// A data grid on a form over every row of the table contacts of DATABASE (17 columns of a contact
// list, Chinese text among them), all rows copied as Ctrl+C with every row selected copies them: the
// four clipboard formats together. Prints "clipboard-copy <ms> <rows> <bytes placed>" (the time of
// the copy alone, the data set already open and shown).
#include "ADODB.h"
#include "DBGridEh.h"
#include "DBGridEhClipboard.h"
#include "Forms.h"
#include "U_DataLogic.h"

#include <chrono>
#include <cstdio>

namespace {

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The bytes the clipboard holds in all.
long long ClipboardBytes(HWND owner) {
    long long total = 0;
    if (!OpenClipboard(owner)) return -1;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (format != CF_UNICODETEXT && format != CsvClipboardFormat() && format != RtfClipboardFormat() &&
            format != VCLDBIFClipboardFormat())
            continue;
        if (HANDLE block = GetClipboardData(format)) total += static_cast<long long>(GlobalSize(block));
    }
    CloseClipboard();
    return total;
}

int Run(const char* file) {
    FormsInitialization();
    GridLibraryInitialization();
    auto* connection = New<TADOConnection>(nullptr);
    connection->SetConnectionString(BuildConnectionString("", file));
    connection->Open();
    auto* query = New<TADOQuery>(nullptr);
    query->SetConnection(connection);
    OpenQuery(query, "select * from contacts");

    auto* form = New<TForm>(nullptr, CreateNew);
    form->SetBounds(0, 0, 1300, 900);
    auto* source = New<TDataSource>(form);
    source->SetDataSet(query);
    auto* grid = New<TDBGridEh>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 1290, 800);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect, dgMultiSelect});
    grid->SetReadOnly(true);
    grid->SetDrawMemoText(true);
    grid->SetDataSource(source);
    form->Show();
    Pump();

    const double start = NowMs();
    DBGridEh_DoCopyAction(grid, true);
    const double ms = NowMs() - start;
    std::printf("clipboard-copy %.1f %d %lld\n", ms, query->RecordCount(), ClipboardBytes(grid->Handle()));

    form->Free();
    query->Free();
    connection->Free();
    GridLibraryFinalization();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clipcopy DATABASE\n");
        return 2;
    }
    try {
        return Run(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "clipcopy: %s\n", e.what());
        return 1;
    }
}

// Benchmark of a person delete in the running program's windows (driven by bench/run-delete.sh).
//
//   persondelete SHIPPED_DATABASE FOLDER PERSONS SELECTED
//
// A copy of the shipped database grown to PERSONS persons, each with two contacts, an activity,
// two bills and two lines per bill, in FOLDER (the program's folder: FOLDER/DataBase/Custom.mdb);
// a copy of it before the delete is left as FOLDER/grown.mdb. The program's own forms (data module,
// main window, login as Admin, the person window) list every person; SELECTED of them, spread
// evenly over the list (0: all), are selected in the grid, and the delete command runs with its
// question answered yes. Their codes are written to FOLDER/codes.txt, in the order deleted.
// Prints "delete <ms>": from the command to the end of the repaint it caused.
#include "ADODB.h"
#include "DBGridEh.h"
#include "Forms.h"
#include "ProgramWindowsBench.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Field.h"
#include "U_Main.h"
#include "U_login.h"
#include "U_tree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace ProgramWindowsBench;

// Two contacts, an activity, two bills and two lines per bill for every person.
const char* kLinkedRowsScript = R"(
INSERT INTO contact (CustCode, ContactName, Tel, F_User) SELECT CustCode, Company || '甲', tel, 'Admin' FROM custom;
INSERT INTO contact (CustCode, ContactName, Tel, F_User) SELECT CustCode, Company || '乙', tel, 'Admin' FROM custom;
INSERT INTO T_Schedule (CustCode, Subject, F_User) SELECT CAST(CustCode AS TEXT), '拜访', 'Admin' FROM custom;
INSERT INTO T_Bill (BillCode, CustCode, Amount, F_User) SELECT 'B' || CustCode || '-1', CustCode, 100, 'Admin' FROM custom;
INSERT INTO T_Bill (BillCode, CustCode, Amount, F_User) SELECT 'B' || CustCode || '-2', CustCode, 200, 'Admin' FROM custom;
INSERT INTO T_BillDetail (BillCode, GoodsCode, Number) SELECT BillCode, 'G1', 1 FROM T_Bill;
INSERT INTO T_BillDetail (BillCode, GoodsCode, Number) SELECT BillCode, 'G2', 2 FROM T_Bill;
)";

int Run(const fs::path& shipped, const fs::path& folder, int persons, int selected) {
    if (!StartProgramOnACopy(shipped, folder, persons, "persondelete")) return 1;
    // The shipped linked rows go: every person gets the same share.
    for (const char* table : {"contact", "T_Schedule", "T_Bill", "T_BillDetail"})
        Frm_Data->ADOConnection1->Database().Execute(String("DELETE FROM ") + table);
    Frm_Data->ADOConnection1->Database().Execute("BEGIN");
    {
        String script = kLinkedRowsScript;
        std::size_t start = 0;
        while (start < script.size()) {
            const std::size_t end = script.find(";\n", start);
            const String statement = script.substr(start, end == String::npos ? String::npos : end - start);
            if (statement.find_first_not_of(" \n") != String::npos) Frm_Data->ADOConnection1->Database().Execute(statement);
            if (end == String::npos) break;
            start = end + 2;
        }
    }
    Frm_Data->ADOConnection1->Database().Execute("COMMIT");
    fs::copy_file(folder / "DataBase" / "Custom.mdb", folder / "grown.mdb", fs::copy_options::overwrite_existing);

    TFrm_Custom* window = LogInAsAdmin("persondelete");
    TTreeNode* root = window ? window->TreeView1->Items()->GetFirstNode() : nullptr;
    if (!root) {
        std::fprintf(stderr, "persondelete: the main window shows no person window\n");
        return 1;
    }
    root->SetSelected(true);
    window->TreeView1Click(nullptr);
    Pump();
    TADOQuery* list = Frm_Data->Qry_Cust;
    const int listed = list->RecordCount();
    const int count = selected <= 0 || selected > listed ? listed : selected;
    const int step = listed / count;
    std::ofstream codes(folder / "codes.txt");
    int row = 0;
    // The walk moves no control: the selection is what a person's Shift+clicks would give.
    list->DisableControls();
    for (list->First(); !list->Eof(); list->Next(), ++row) {
        if (row % step != 0 || row / step >= count) continue;
        window->Grid_Cust->SelectedRowBookmarks()->InsertBookmark(list->Bookmark());
        codes << list->FieldByName("CustCode")->AsString() << "\n";
    }
    codes.close();
    list->First();
    list->EnableControls();
    SetMessageBoxFunction([](HWND, const String& text, const String&, UINT) {
        if (text != "确定要删除个人记录吗！") std::fprintf(stderr, "persondelete: box \"%s\"\n", text.c_str());
        return IDYES;
    });
    const double ms = Measure([] { Frm_Main->DelCustExecute(nullptr); });
    const int left = list->RecordCount();
    if (left != listed - count) {
        std::fprintf(stderr, "persondelete: %d persons left of %d, %d selected\n", left, listed, count);
        return 1;
    }
    std::printf("delete %.1f\nselected %d\nlisted %d\n", ms, count, listed);
    std::fflush(stdout);
    Frm_Login->Free();
    Frm_Login = nullptr;
    Frm_Data->Free();
    Frm_Data = nullptr;
    Frm_Main->Free();
    Frm_Main = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: persondelete SHIPPED_DATABASE FOLDER PERSONS SELECTED\n");
        return 2;
    }
    try {
        return Run(fs::path(Utf8ToPath(argv[1])), fs::path(Utf8ToPath(argv[2])), std::atoi(argv[3]),
                   std::atoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "persondelete: %s\n", e.what());
        return 1;
    }
}

// Benchmark of a person-list load in the running program's windows (driven by bench/run-list.sh).
//
//   listload SHIPPED_DATABASE FOLDER [PERSONS] [REPEATS]
//
// A copy of the shipped database grown to PERSONS persons (default 2000) in FOLDER (the program's
// folder for the run: FOLDER/DataBase/Custom.mdb); the program's own forms (data module, main window, login as Admin, the person window).
// Each way is run REPEATS times (default 5); the best run counts, from the command to the end of
// the repaint it caused (the window updated and the message queue empty):
//   quick-search: the quick search over 个人名称 with an empty key (every person)
//   category:     a click on the first category below the root
//   root:         a click on the root (every person)
// Prints one line per way, "<way> <ms>", then where a root click's time goes: the statement into the
// list, the column set-up, the repaint, the statement into a data set nothing shows (root-fill) and
// into the list without its grid.
#include "ADODB.h"
#include "ProgramWindowsBench.h"
#include "DBGridEh.h"
#include "U_DataLogic.h"
#include "Forms.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_Field.h"
#include "U_Main.h"
#include "U_login.h"
#include "U_tree.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace ProgramWindowsBench;

int Run(const fs::path& shipped, const fs::path& folder, int persons, int repeats) {
    if (!StartProgramOnACopy(shipped, folder, persons, "listload")) return 1;
    TFrm_Custom* window = LogInAsAdmin("listload");
    if (!window) return 1;
    const int byName = window->Combo_Type->Items()->IndexOf("个人名称");
    TTreeNode* root = window->TreeView1->Items()->GetFirstNode();
    TTreeNode* category = root ? root->GetFirstChild() : nullptr;
    if (byName < 0 || !category) {
        std::fprintf(stderr, "listload: no 个人名称 search column or no category\n");
        return 1;
    }

    const double quick = BestOf(repeats, [&] {
        window->Combo_Type->SetItemIndex(byName);
        window->Edit_Key->SetText(String());
        window->Btn_S_CustClick(nullptr);
    });
    if (Frm_Data->Qry_Cust->RecordCount() != persons) {
        std::fprintf(stderr, "listload: the quick search lists %d persons, not %d\n", Frm_Data->Qry_Cust->RecordCount(),
                     persons);
        return 1;
    }
    const double byCategory = BestOf(repeats, [&] {
        category->SetSelected(true);
        window->TreeView1Click(nullptr);
    });
    const double all = BestOf(repeats, [&] {
        root->SetSelected(true);
        window->TreeView1Click(nullptr);
    });
    // Where a root click's time goes: the statement, the column set-up, the repaint.
    const double query = BestOf(repeats, [&] { OpenQuery(Frm_Data->Qry_Cust, "Select * from Custom"); });
    const double columns = BestOf(repeats, [&] { SetupGridColumns(window->Grid_Cust, Frm_Data->Qry_Cust, "Custom"); });
    const double paint = BestOf(repeats, [&] {
        RedrawWindow(Frm_Main->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    });
    // The same statement into a data set that nothing shows, and into the person list with its
    // grid taken off (the grid's share of a reopen is the difference to root-statement).
    auto* scratch = New<TADOQuery>(nullptr);
    scratch->SetConnection(Frm_Data->ADOConnection1);
    const double fill = BestOf(repeats, [&] { OpenQuery(scratch, "Select * from Custom"); });
    scratch->Free();
    window->Grid_Cust->SetDataSource(nullptr);
    const double withoutGrid = BestOf(repeats, [&] { OpenQuery(Frm_Data->Qry_Cust, "Select * from Custom"); });
    window->Grid_Cust->SetDataSource(Frm_Data->DS_Cust);
    std::printf("quick-search %.1f\ncategory %.1f\nroot %.1f\n", quick, byCategory, all);
    std::printf("root-statement %.1f\nroot-columns %.1f\nrepaint %.1f\n", query, columns, paint);
    std::printf("root-fill %.1f\nroot-statement-without-grid %.1f\n", fill, withoutGrid);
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: listload SHIPPED_DATABASE FOLDER [PERSONS] [REPEATS]\n");
        return 2;
    }
    const int persons = argc > 3 ? std::atoi(argv[3]) : 2000;
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 5;
    try {
        return Run(fs::path(Utf8ToPath(argv[1])), fs::path(Utf8ToPath(argv[2])), persons, repeats);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listload: %s\n", e.what());
        return 1;
    }
}

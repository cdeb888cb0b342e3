// Benchmark of the e-mail address export in the running program's windows (driven by
// bench/run-email.sh).
//
//   emailexport SHIPPED_DATABASE FOLDER [PERSONS] [REPEATS]
//
// A copy of the shipped database grown to PERSONS persons (default 20000) in FOLDER (the program's
// folder for the run); the program's own forms (data module, main window, login as Admin, the person
// window), every person listed by a click on the category root, and the e-mail dialog writing the
// listed persons' addresses to FOLDER/Export/bench.txt. The best of REPEATS runs (default 3) counts,
// from the start button to the end of the repaint it caused. Prints "email-export <ms> <rows>".
#include "ADODB.h"
#include "ProgramWindowsBench.h"
#include "DBGridEh.h"
#include "Forms.h"
#include "ShellSeam.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Field.h"
#include "U_Main.h"
#include "U_email.h"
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
    fs::remove_all(folder);
    fs::create_directories(folder / "DataBase");
    fs::create_directories(folder / "Export");
    fs::copy_file(shipped, folder / "DataBase" / "Custom.mdb");
    SetProgramFolder(PathToUtf8(folder));

    FormsInitialization();
    RegisterDataClasses();
    GridLibraryInitialization();
    RegisterDataModuleClasses();
    RegisterMainClasses();
    RegisterLoginClasses();
    RegisterTreeClasses();
    RegisterFieldClasses();
    RegisterCustomClasses();
    RegisterEmailClasses();
    Application->Initialize();
    Application->CreateForm(Frm_Main);
    Application->CreateForm(Frm_Data);
    if (!Frm_Data->Connected) {
        std::fprintf(stderr, "emailexport: the database does not open\n");
        return 1;
    }
    Frm_Data->ADOConnection1->Execute(GrowScript(persons));
    TFrm_Custom* window = LogInAsAdmin("emailexport");
    TTreeNode* root = window ? window->TreeView1->Items()->GetFirstNode() : nullptr;
    if (!root) {
        std::fprintf(stderr, "emailexport: no person window with its category tree\n");
        return 1;
    }
    root->SetSelected(true);
    window->TreeView1Click(nullptr);
    Pump();
    const int listed = Frm_Data->Qry_Cust->RecordCount();
    // The file is not opened in the system's editor.
    SetShellExecuteFunction([](const TShellExecuteRequest&) -> std::intptr_t { return 33; });
    auto* dialog = New<TFrm_Email>(Application);
    dialog->Show();
    dialog->Edit1->SetText("bench");
    Pump();
    const double best = BestOf(repeats, [&] { dialog->Btn_startClick(nullptr); });
    std::printf("email-export %.1f %d\n", best, listed);
    std::fflush(stdout);
    dialog->Free();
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
        std::fprintf(stderr, "usage: emailexport SHIPPED_DATABASE FOLDER [PERSONS] [REPEATS]\n");
        return 2;
    }
    const int persons = argc > 3 ? std::atoi(argv[3]) : 20000;
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 3;
    try {
        return Run(fs::path(Utf8ToPath(argv[1])), fs::path(Utf8ToPath(argv[2])), persons, repeats);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "emailexport: %s\n", e.what());
        return 1;
    }
}

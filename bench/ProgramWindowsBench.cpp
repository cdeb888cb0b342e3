/*
 * Helpers shared by the benchmarks that drive the program's own windows. Measure drains waiting
 * messages, runs the command, forces the main window and all its children to repaint, and drains
 * again, so the time covers the command and the painting it caused; BestOf keeps the quickest of
 * several runs. StartProgramOnACopy builds a fresh program folder around a copy of the shipped
 * database, registers the program's classes, creates the main window and data module, and grows
 * the person table. LogInAsAdmin must come after it, since it relies on Frm_Main existing.
 */
#include "ProgramWindowsBench.h"

#include "ADODB.h"
#include "DBGridEh.h"
#include "Forms.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Field.h"
#include "U_Main.h"
#include "U_login.h"
#include "U_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace ProgramWindowsBench {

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

double Measure(const std::function<void()>& command) {
    // Messages queued by earlier work are dispatched first so they are not counted.
    Pump();
    const double start = NowMs();
    command();
    // RDW_UPDATENOW paints synchronously here, inside the timed span.
    RedrawWindow(Frm_Main->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    return NowMs() - start;
}

double BestOf(int repeats, const std::function<void()>& command) {
    // Any measurement replaces this start value; with repeats of zero or less it is returned
    // unchanged.
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) best = std::min(best, Measure(command));
    return best;
}

String GrowScript(int persons) {
    // The counter starts one past the current row count, so 12 existing rows and persons 20000
    // insert i = 13..20000; if the table already holds persons rows, nothing is inserted.
    return "WITH RECURSIVE n(i) AS (SELECT (SELECT count(*) FROM custom) + 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(persons) +
           ")\n"
           "INSERT INTO custom (CustCode, Company, CustType, Category, CustLevel, address, postcode, tel, "
           "email, MainContact, Mobile, OtherInfo, xueli, qq, sex, F_User) SELECT 1000 + i, "
           "printf('%s%d', CASE i % 6 WHEN 0 THEN '王伟' WHEN 1 THEN '李芳' WHEN 2 THEN '张秀英' WHEN 3 "
           "THEN '刘强' WHEN 4 THEN '陈静' ELSE '杨志强' END, i), '白羊座 ', "
           "CASE i % 5 WHEN 0 THEN '0101' WHEN 1 THEN '010201' WHEN 2 THEN '0201' WHEN 3 THEN '0302' ELSE '04' END, "
           "'A', printf('西湖区文三路%d号', i % 500), printf('%06d', 310000 + i % 999), "
           "printf('0571-%08d', i * 7 % 100000000), printf('user%d@example.com', i), printf('%d', 20 + i % 50), "
           "printf('139%08d', i), CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, '本科', printf('%d', 10000 + i * 3), "
           "CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, 'Admin' FROM n WHERE i <= " + std::to_string(persons);
}

bool StartProgramOnACopy(const std::filesystem::path& shipped, const std::filesystem::path& folder, int persons,
                         const char* who) {
    namespace fs = std::filesystem;
    // Clears an earlier run's folder, so copy_file does not fail on an existing target.
    fs::remove_all(folder);
    fs::create_directories(folder / "DataBase");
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
    Application->Initialize();
    Application->CreateForm(Frm_Main);
    Application->CreateForm(Frm_Data);
    if (!Frm_Data->Connected) {
        std::fprintf(stderr, "%s: the database does not open\n", who);
        return false;
    }
    Frm_Data->ADOConnection1->Execute(GrowScript(persons));
    return true;
}

TFrm_Custom* LogInAsAdmin(const char* who) {
    Application->CreateForm(Frm_Login);
    Frm_Login->Show();
    Pump();
    // Takes the first user in the list with an empty password, then calls the OK handler directly.
    Frm_Login->Combo_User->SetItemIndex(0);
    Frm_Login->Edit_Pass->SetText(String());
    Frm_Login->Btn_okClick(nullptr);
    if (!Frm_Login->LoginOk) {
        std::fprintf(stderr, "%s: Admin cannot log in\n", who);
        return nullptr;
    }
    Frm_Main->Show();
    Pump();
    // Null is still returned, so callers must check.
    if (!Frm_Custom) std::fprintf(stderr, "%s: the main window shows no person window\n", who);
    return Frm_Custom;
}

}  // namespace ProgramWindowsBench

/*
 * Runs the combined person search: the sixteen inputs are read in a fixed order, CombinedSearchSql
 * turns the filled ones and the operator's person scope into one statement, and that statement
 * refills Frm_Data's Qry_Cust, which the person window's grid shows. Inputs() alone fixes which
 * control stands for which TSearchInput index, so InputTexts and the column table stay in step.
 * The lookup button opens the category tree in pick mode 2, and the tree writes its picked code
 * back into Edit_cate through the global Frm_S_Cust.
 */
#include "U_S_Cust.h"

#include "Dialogs.h"
#include "ModalDialog.h"
#include "FormFields.h"
#include "OperatorSession.h"
#include "TypeRegistry.h"
#include "U_Custom.h"
#include "U_CustomLogic.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Field.h"
#include "U_Main.h"
#include "U_S_CustTexts.h"
#include "U_tree.h"
#include "U_treeTexts.h"

// Set by the constructor; the destructor clears it only while it still points at this dialog, so
// destroying an older dialog never wipes a newer one's pointer.
TFrm_S_Cust* Frm_S_Cust = nullptr;

TFrm_S_Cust::TFrm_S_Cust(TComponent* owner) : TForm(owner) {
    Frm_S_Cust = this;
}

TFrm_S_Cust::~TFrm_S_Cust() {
    if (Frm_S_Cust == this)
        Frm_S_Cust = nullptr;
}

void TFrm_S_Cust::Loaded() {
    inherited::Loaded();
    BindComponent(this, GroupBox1, "GroupBox1");
    BindComponent(this, Edit_cate, "Edit_cate");
    BindComponent(this, Btn_Lookup, "Btn_Lookup");
    BindComponent(this, Edit_custname, "Edit_custname");
    BindComponent(this, Edit_address, "Edit_address");
    BindComponent(this, Edit_postcode, "Edit_postcode");
    BindComponent(this, Combo_CustType, "Combo_CustType");
    BindComponent(this, Combo_xueli, "Combo_xueli");
    BindComponent(this, Combo_sex, "Combo_sex");
    BindComponent(this, Combo_CustLevel, "Combo_CustLevel");
    BindComponent(this, Edit_intro, "Edit_intro");
    BindComponent(this, Edit_tel, "Edit_tel");
    BindComponent(this, Edit_fax, "Edit_fax");
    BindComponent(this, Edit_url, "Edit_url");
    BindComponent(this, Edit_email, "Edit_email");
    BindComponent(this, Edit_age, "Edit_age");
    BindComponent(this, Edit_qq, "Edit_qq");
    BindComponent(this, Edit_income, "Edit_income");
    BindComponent(this, btn_ok, "btn_ok");
    BindComponent(this, btn_reset, "btn_reset");
    BindComponent(this, btn_exit, "btn_exit");
}

// The order must follow TSearchInput: InputTexts stores the control at position i as the text of
// input i, and the search gives each index its own column, so swapping two controls here would
// search the wrong columns.
std::array<TControl*, kSearchInputCount> TFrm_S_Cust::Inputs() const {
    return {Edit_cate,       Edit_custname, Edit_address, Edit_postcode, Combo_CustType, Combo_xueli,
            Combo_sex,       Combo_CustLevel, Edit_intro, Edit_tel,      Edit_fax,       Edit_url,
            Edit_email,      Edit_age,      Edit_qq,      Edit_income};
}

TSearchInputs TFrm_S_Cust::InputTexts() const {
    TSearchInputs texts;
    const auto inputs = Inputs();
    // Texts are taken untrimmed, so an input holding only blanks is not empty and still adds a
    // condition.
    for (int i = 0; i < kSearchInputCount; ++i) texts[i] = inputs[i]->Text();
    return texts;
}

void TFrm_S_Cust::ClearInputs() {
    for (TControl* input : Inputs()) input->SetText(String());
}

void TFrm_S_Cust::FormCreate(TObject*) {
    SetCaption(SearchCustTexts::Caption);
}

void TFrm_S_Cust::FormShow(TObject*) {
    // Each show starts from blank inputs, so the texts of the previous search don't carry over.
    ClearInputs();
}

void TFrm_S_Cust::btn_resetClick(TObject*) {
    ClearInputs();
}

void TFrm_S_Cust::btn_exitClick(TObject*) {
    Close();
}

void TFrm_S_Cust::Btn_LookupClick(TObject*) {
    // The tree is set up before it is shown modally; pick mode 2 makes its pick fill Edit_cate of
    // this dialog.
    ShowModalDialog<TFrm_Tree>(Application, [](TFrm_Tree& tree) {
        tree.PickMode = 2;
        tree.TreeTable = TreeTexts::PersonTable;
        tree.TreeCaption = TreeTexts::PersonCaption;
    });
}

void TFrm_S_Cust::btn_okClick(TObject*) {
    const String sql = CombinedSearchSql(InputTexts(), OperatorSession().PersonScope());
    // An empty statement means no input was filled: the scope condition is only added to at least
    // one input condition, so it never searches on its own.
    if (sql.empty()) {
        ShowMessage(SearchCustTexts::NothingToSearch);
        return;
    }
    // The list goes to the person window's grid: open it again if it was closed.
    TFrm_Custom* persons = Frm_Custom ? Frm_Custom : Frm_Main->ShowPersonWindow();
    TADOQuery* list = Frm_Data->Qry_Cust;
    // A failed search leaves the list as it was.
    RefillQuery(list, sql);
    // Panel 1 of the main status bar shows how many rows the refilled list holds.
    Frm_Main->StatusBar1->Panels()->Items(1)->SetText(PersonStatusText(list->RecordCount()));
    SetupGridColumns(persons->Grid_Cust, list, "Custom");
    // The search leaves the dialog in front for the next one.
    if (Visible() && CanFocus())
        SetFocus();
}

void RegisterSearchCustClasses() {
    // Registration runs once however often this is called; the tree's classes are registered too
    // because the lookup button creates TFrm_Tree.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterStdCtrlsClasses();
    RegisterTreeClasses();
    RegisterComponentClass<TFrm_S_Cust>();
    RegisterProperties<TFrm_S_Cust>()
        .Handler<&TFrm_S_Cust::FormCreate>("FormCreate")
        .Handler<&TFrm_S_Cust::FormShow>("FormShow")
        .Handler<&TFrm_S_Cust::btn_okClick>("btn_okClick")
        .Handler<&TFrm_S_Cust::btn_resetClick>("btn_resetClick")
        .Handler<&TFrm_S_Cust::btn_exitClick>("btn_exitClick")
        .Handler<&TFrm_S_Cust::Btn_LookupClick>("Btn_LookupClick");
}

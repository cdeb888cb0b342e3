/*
 * Provides the dialog that adds a new person or edits the current one in the persons query. Loaded
 * binds the form's components by name, then FormShow loads the dialog in new or edit mode and sets
 * ready_ only when loading succeeded. Btn_OK validates the code and name, checks that neither is
 * taken, and writes the row through WritePerson; new mode then clears for the next entry, while
 * edit mode stays. A conflict, or a navigator move that fails to load, clears ready_ and closes
 * the dialog, so no later save or close writes from a half-loaded form. The global Frm_AddCust
 * points to the newest instance.
 */
#include "U_AddCust.h"

#include <algorithm>
#include <cstring>

#include "Encoding.h"
#include "ModalDialog.h"
#include "FormFields.h"
#include "OperatorSession.h"
#include "PersonCount.h"
#include "RzBtnEdt.h"
#include "ShellSeam.h"
#include "TypeRegistry.h"
#include "U_AddCustLogic.h"
#include "U_AddCustTexts.h"
#include "U_CustomLogic.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_MainLogic.h"
#include "U_tree.h"

TFrm_AddCust* Frm_AddCust = nullptr;

TFrm_AddCust::TFrm_AddCust(TComponent* owner) : TForm(owner) {
    Frm_AddCust = this;
}

TFrm_AddCust::~TFrm_AddCust() {
    // The pointer is cleared only when it still names this dialog, so a later instance's
    // registration survives.
    if (Frm_AddCust == this)
        Frm_AddCust = nullptr;
}

void TFrm_AddCust::Loaded() {
    inherited::Loaded();
    BindComponent(this, PageControl1, "PageControl1");
    BindComponent(this, TabSheet1, "TabSheet1");
    BindComponent(this, Edit_Code, "Edit_Code");
    BindComponent(this, cb_Auto, "cb_Auto");
    BindComponent(this, Edit_CustName, "Edit_CustName");
    BindComponent(this, Edit_Category, "Edit_Category");
    BindComponent(this, Combo_CustType, "Combo_CustType");
    BindComponent(this, Combo_CustLevel, "Combo_CustLevel");
    BindComponent(this, Combo_sex, "Combo_sex");
    BindComponent(this, Combo_xueli, "Combo_xueli");
    BindComponent(this, Edit_Main, "Edit_Main");
    BindComponent(this, Edit_Address, "Edit_Address");
    BindComponent(this, Edit_Zip, "Edit_Zip");
    BindComponent(this, Edit_tel, "Edit_tel");
    BindComponent(this, Edit_Fax, "Edit_Fax");
    BindComponent(this, Edit_Mobile, "Edit_Mobile");
    BindComponent(this, Edit_Income, "Edit_Income");
    BindComponent(this, Edit_Url, "Edit_Url");
    BindComponent(this, Edit_Email, "Edit_Email");
    BindComponent(this, Edit_qq, "Edit_qq");
    BindComponent(this, Memo1, "Memo1");
    BindComponent(this, Btn_OK, "Btn_OK");
    BindComponent(this, Btn_Cancel, "Btn_Cancel");
    BindComponent(this, DBNavigator1, "DBNavigator1");
    BindComponent(this, Qry_Repeat, "Qry_Repeat");
    // Runs after the bindings, since Memo1 is only usable once bound.
    FitMemoToTwoLines();
}

// The memo's 34 pixels hold two lines of a face whose lines are 14 pixels high at most (the system
// edit keeps a pixel above and below its lines, inside the sunken edge); a taller face would leave
// one line and a scroll bar without a track, so the memo grows downwards to two whole lines, as far
// as its group box leaves room.
void TFrm_AddCust::FitMemoToTwoLines() {
    const int edges = 2 * GetSystemMetrics(SM_CYEDGE);
    const int needed = 2 * TTextMeasure(Memo1->Font()).Metrics().tmHeight + 2 + edges;
    const int room = Memo1->Parent()->ClientHeight() - Memo1->Top() - edges;
    // For example, tmHeight 16 and SM_CYEDGE 2 give needed = 32 + 2 + 4 = 38; a room of 40 makes a
    // 34-pixel memo 38, while a room of 30 leaves it at 34, because the height never shrinks.
    if (Memo1->Height() < needed) Memo1->SetHeight(std::max(Memo1->Height(), std::min(needed, room)));
}

namespace {

int AutoCodeSetting() {
    // Answers -1 when the key is missing from the settings file.
    return Frm_Data->IniFile->ReadInteger(AddCustTexts::FormConfigSection, AddCustTexts::AutoCodeKey, -1);
}

}  // namespace

void TFrm_AddCust::Inform(const String& text) {
    // When the form has no window yet, the box gets no owner instead of one being created for it.
    ShowMessageBox(HandleAllocated() ? WindowHandle() : nullptr, text, AddCustTexts::MessageCaption,
                   MB_ICONINFORMATION | MB_OK);
}

void TFrm_AddCust::FocusInput(TWinControl* control) {
    // The page that holds every input is made active first; a form that is hidden, or a control
    // that can't take focus yet, gets the control as its active control for when it shows.
    PageControl1->SetActivePage(TabSheet1);
    if (Visible() && control->CanFocus())
        control->SetFocus();
    else
        SetActiveControl(control);
}

String TFrm_AddCust::CategoryText() {
    return Edit_Category->GetText();
}

void TFrm_AddCust::SetPickedCategory(const String& code, const String& name) {
    CategoryCode = code;
    Edit_Category->SetText(name);
}

// ---- Show, reset, load ------------------------------------------------------------------------------

void TFrm_AddCust::ApplyFieldCaptions() {
    TADOQuery* query = Frm_Data->Qry_Temp;
    OpenQuery(query, kAddCustCaptionsSql);
    for (query->First(); !query->Eof(); query->Next()) {
        const String field = Trim(query->FieldByName("Field")->AsString());
        // The trimmed field name must equal a component name; rows naming no component are
        // skipped.
        if (auto* control = dynamic_cast<TControl*>(FindComponent(field)))
            control->SetText(query->FieldByName("Name")->AsString());
    }
}

void TFrm_AddCust::ProposeNextCustCode() {
    TADOQuery* query = Frm_Data->Qry_Temp;
    OpenQuery(query, kMaxCustCodeSql);
    String next = NextCustCodeText(query->FieldByName("T_Code")->AsString());
    // A null largest code skips the fallback, and what NextCustCodeText made of it stands.
    if (next.empty() && !query->FieldByName("T_Code")->IsNull()) {
        // The largest number is the last there is: the lowest free one (none: the person types one).
        OpenQuery(query, kLowestFreeCustCodeSql);
        next = query->FieldByName("T_Code")->AsString();
    }
    Edit_Code->SetText(next);
}

void TFrm_AddCust::ResetForNext() {
    if (AutoCodeResets(AutoCodeSetting())) {
        ProposeNextCustCode();
        FocusInput(Edit_CustName);
    } else {
        Edit_Code->SetText(String());
        // The number is asked first: the caret waits in its field.
        FocusInput(Edit_Code);
    }
    // Only these eleven inputs are emptied; the combo boxes and the category field keep what they
    // hold.
    for (TCustomEdit* edit : {static_cast<TCustomEdit*>(Edit_CustName), static_cast<TCustomEdit*>(Edit_Main),
                              static_cast<TCustomEdit*>(Edit_Mobile), static_cast<TCustomEdit*>(Edit_Address),
                              static_cast<TCustomEdit*>(Edit_Zip), static_cast<TCustomEdit*>(Edit_tel),
                              static_cast<TCustomEdit*>(Edit_Fax), static_cast<TCustomEdit*>(Edit_Income),
                              static_cast<TCustomEdit*>(Edit_Url), static_cast<TCustomEdit*>(Edit_Email),
                              static_cast<TCustomEdit*>(Memo1)})
        edit->Clear();
}

// A dialog that cannot load what it shows (the database in use, unreadable) says why and closes:
// it never stays open half set up, so it never writes a field it did not load.
void TFrm_AddCust::FormShow(TObject*) {
    // While ready_ is false, Btn_OKClick does nothing and FormClose writes no setting.
    ready_ = false;
    try {
        LoadForShow();
    } catch (...) {
        // ready_ stays false, so the close that follows does not remember the auto-code setting.
        Application->HandleException(this);
        // The show is still under way (a modal run begins after it): the close comes next.
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
        return;
    }
    ready_ = true;
}

void TFrm_AddCust::LoadForShow() {
    if (IsNewMode()) {
        SetCaption(AddCustTexts::NewCaption);
        ApplyFieldCaptions();
        ResetForNext();
        const auto& ini = Frm_Data->IniFile;
        // A new person starts with the category name and code stored in the settings file's login
        // section.
        Edit_Category->SetText(ini->ReadString(AddCustTexts::LoginSection, AddCustTexts::CategoryKey, String()));
        CategoryCode = ini->ReadString(AddCustTexts::LoginSection, AddCustTexts::CategoryCodeKey, String());
        if (AutoCodeChecked(AutoCodeSetting())) {
            cb_Auto->SetChecked(true);
            ProposeNextCustCode();
        }
    } else {
        SetCaption(AddCustTexts::EditCaption);
        ApplyFieldCaptions();
        LoadCurrentPerson();
        // The navigator is attached only in edit mode; its moves reload the form through
        // DBNavigator1Click.
        DBNavigator1->SetDataSource(Frm_Data->DS_Cust);
        // The dialog opens with the caret in its first field, not on the page's tab.
        FocusInput(Edit_Code);
    }
}

void TFrm_AddCust::LoadCurrentPerson() {
    TADOQuery* persons = Frm_Data->Qry_Cust;
    // Reads the persons query's current row, so the fields below all come from the same person.
    auto text = [persons](const char* column) { return persons->FieldByName(column)->AsString(); };
    Edit_Code->SetText(text("CustCode"));
    // The code and name are also kept as loaded, apart from the inputs that the operator may
    // change.
    LoadedCode = text("CustCode");
    LoadedName = text("Company");
    Edit_CustName->SetText(text("Company"));
    Combo_CustType->SetText(text("CustType"));
    // Only the code is stored on the person; its name is looked up at the end of this method, and
    // an unknown code leaves the category field empty.
    CategoryCode = text("Category");
    Combo_CustLevel->SetText(text("CustLevel"));
    Edit_Address->SetText(text("address"));
    Edit_Zip->SetText(text("postcode"));
    Edit_tel->SetText(text("tel"));
    Edit_Fax->SetText(text("fax"));
    Edit_Url->SetText(text("url"));
    Edit_Main->SetText(text("MainContact"));
    Edit_Mobile->SetText(text("Mobile"));
    Combo_sex->SetText(text("OtherInfo"));
    Edit_Income->SetText(text("income"));
    Edit_Email->SetText(text("email"));
    Memo1->SetText(text("introduce"));
    Combo_xueli->SetText(text("xueli"));
    Edit_qq->SetText(text("qq"));
    TADOQuery* query = Frm_Data->Qry_Temp;
    OpenQuery(query, CategoryOfCodeSql(CategoryCode));
    Edit_Category->SetText(query->IsEmpty() ? String() : query->FieldByName("Name")->AsString());
}

// ---- Saving -------------------------------------------------------------------------------------

TWinControl* TFrm_AddCust::InputOf(const String& column) {
    const std::pair<const char*, TWinControl*> inputs[] = {
        {"xueli", Combo_xueli},     {"company", Edit_CustName}, {"CustType", Combo_CustType},
        {"Category", Edit_Category}, {"address", Edit_Address}, {"postcode", Edit_Zip},
        {"tel", Edit_tel},          {"fax", Edit_Fax},          {"income", Edit_Income},
        {"Email", Edit_Email},      {"Url", Edit_Url},          {"introduce", Memo1},
        {"CustLevel", Combo_CustLevel}, {"MainContact", Edit_Main}, {"Mobile", Edit_Mobile},
        {"OtherInfo", Combo_sex},   {"qq", Edit_qq}};
    // Names compare case-insensitively, so "EMAIL" finds Edit_Email; a column missing from the
    // table falls back to the name field.
    for (const auto& [name, input] : inputs)
        if (SameText(column, name))
            return input;
    return Edit_CustName;
}

String TFrm_AddCust::CaptionOf(const String& column) {
    if (auto* label = dynamic_cast<TControl*>(FindComponent(column))) {
        String caption = Trim(label->Text());
        // An ASCII colon is stripped first, then a full-width one, so "Address:" becomes
        // "Address".
        for (const char* colon : {":", "："}) {
            const std::size_t n = std::strlen(colon);
            if (caption.size() >= n && caption.compare(caption.size() - n, String::npos, colon) == 0)
                caption.resize(caption.size() - n);
        }
        if (!Trim(caption).empty())
            return Trim(caption);
    }
    TField* field = Frm_Data->Qry_Cust->FindField(column);
    // Without a usable label, the field's display label is used, and without a field, the column
    // name itself.
    return field ? field->DisplayLabel() : column;
}

bool TFrm_AddCust::WritePerson(int code, bool newRow) {
    TADOQuery* persons = Frm_Data->Qry_Cust;
    TPersonInputs in;
    in.Name = Edit_CustName->Text();
    in.CustType = Combo_CustType->Text();
    in.CategoryCode = CategoryCode;
    in.CustLevel = Combo_CustLevel->Text();
    in.Address = Edit_Address->Text();
    in.Zip = Edit_Zip->Text();
    in.Tel = Edit_tel->Text();
    in.Fax = Edit_Fax->Text();
    in.Url = Edit_Url->Text();
    in.Main = Edit_Main->Text();
    in.Mobile = Edit_Mobile->Text();
    in.Sex = Combo_sex->Text();
    in.Income = Edit_Income->Text();
    in.Email = Edit_Email->Text();
    in.Introduce = Memo1->Text();
    in.Xueli = Combo_xueli->Text();
    in.Qq = Edit_qq->Text();
    const std::vector<TPersonColumnValue> values = PersonColumnValues(in);
    const std::vector<TPersonColumnValue> tooLong = AllTooLong(values, [persons](const char* column) {
        return persons->FieldByName(column)->Size();
    });
    // Every value that is too long goes into one message, and the caret goes to the input of the
    // first one.
    if (!tooLong.empty()) {
        std::vector<TTooLongValue> named;
        for (const TPersonColumnValue& value : tooLong)
            named.push_back({CaptionOf(value.Column), persons->FieldByName(value.Column)->Size()});
        Inform(TooLongListMessage(named));
        FocusInput(InputOf(tooLong.front().Column));
        return false;
    }
    if (newRow) {
        // A new row is posted directly, stamped with the logged-in operator's name.
        PostPersonRow(persons, true, code, values, OperatorSession().OperatorName);
        return true;
    }
    // The label is taken before the save because the conflict handling below rereads the list.
    const String person = PersonLabel(persons);
    try {
        if (SaveEditedPerson(Frm_Data->ADOConnection1, persons, Frm_Data->Qry_Temp, code, values) ==
            TPersonSaveOutcome::NumberShared) {
            // The code shown is the one on the row now current in the persons query.
            Inform(NumberSharedMessage(Trim(persons->FieldByName("CustCode")->AsString())));
            FocusInput(Edit_Code);
            return false;
        }
    } catch (const ERowConflictError& e) {
        ShowSaveConflict(person, e.Kind);
        return false;
    }
    return true;
}

// Another operator changed or deleted the person since the list was read: nothing was written. The
// list shows the person as the database now holds it; a changed person is loaded again (what the
// operator typed would undo the other's change), a deleted one leaves nothing to edit.
void TFrm_AddCust::ShowSaveConflict(const String& person, TRowConflict kind) {
    TADOQuery* persons = Frm_Data->Qry_Cust;
    // The person's key is kept so that after the reread this method can tell whether the current
    // row is still the same person.
    const Variant edited = persons->FieldByName("CustID")->AsVariant();
    VLOG_WARN(LogData, "saving person %s: %s by another operator", person.c_str(),
              kind == TRowConflict::Deleted ? "deleted" : "changed");
    bool reloaded = false;
    try {
        RereadQuery(persons, "CustID");
        ShowPersonCount();
        // Only a changed person that the reread left current is loaded again; a deleted one, or
        // one the list moved away from, is not.
        if (kind == TRowConflict::Changed && !persons->IsEmpty() &&
            persons->FieldByName("CustID")->AsVariant() == edited) {
            LoadCurrentPerson();
            reloaded = true;
        }
    } catch (const std::exception& e) {
        VLOG_WARN(LogData, "reading the persons again: %s", e.what());
    }
    Inform(PersonSaveConflictMessage(person, kind, reloaded));
    if (!reloaded) {
        // Cleared before Close so that FormClose writes no setting for a dialog that failed.
        ready_ = false;
        Close();
    }
}

void TFrm_AddCust::Btn_OKClick(TObject*) {
    // Ignores the click while the dialog is still loading or after a failed load.
    if (!ready_)
        return;
    const TPersonEntryCheck check = CheckPersonEntry(Edit_Code->Text(), Edit_CustName->Text());
    switch (check.Fault) {
    case TPersonEntryFault::EmptyCode:
        Inform(check.Message);
        FocusInput(Edit_Code);
        return;
    case TPersonEntryFault::EmptyName:
        Inform(check.Message);
        FocusInput(Edit_CustName);
        return;
    case TPersonEntryFault::BadNumber:
        FocusInput(Edit_Code);
        // A malformed number is raised as an exception instead of being shown through Inform,
        // after the caret has been moved.
        throw EConvertError(check.Message);
    case TPersonEntryFault::None:
        break;
    }
    const String name = Trim(Edit_CustName->Text());
    TADOQuery* query = Frm_Data->Qry_Temp;
    std::optional<int> self;
    if (!IsNewMode())
        self = Frm_Data->Qry_Cust->FieldByName("CustID")->AsInteger();
    OpenQuery(query, CustCodeTakenSql(check.Code, self));
    if (!query->IsEmpty()) {
        Inform(AddCustTexts::CodeTaken);
        if (IsNewMode()) {
            PageControl1->SetActivePage(TabSheet1);
            // In new mode a taken code is replaced by a freshly proposed one rather than left for
            // the operator to change.
            ProposeNextCustCode();
        } else {
            FocusInput(Edit_Code);
        }
        return;
    }
    OpenQuery(query, CompanyTakenSql(name, self));
    if (!query->IsEmpty()) {
        Inform(AddCustTexts::NameTaken);
        FocusInput(Edit_CustName);
        return;
    }
    // For example, a successful save in edit mode returns here, and the dialog stays on that
    // person; only a successful new entry updates the count and clears the form.
    if (!WritePerson(check.Code, IsNewMode()) || !IsNewMode())
        return;
    ShowPersonCount();
    ResetForNext();
}

// ---- The other handlers ---------------------------------------------------------------------------

// Closing never fails: a setting that cannot be written is said once, and a contact list that
// cannot be read now is read again with the next person list.
void TFrm_AddCust::FormClose(TObject*, TCloseAction&) {
    // Only a new-mode dialog that loaded fully stores the auto-code choice.
    if (IsNewMode() && ready_)
        Frm_Data->RememberInteger(AddCustTexts::FormConfigSection, AddCustTexts::AutoCodeKey,
                                  cb_Auto->Checked() ? 1 : 0);
    // The contacts of the current person, whoever entered them.
    try {
        // Opened inside try because a read failure here must not stop the dialog from closing.
        OpenQuery(Frm_Data->Qry_Contact, kContactOfPersonSql);
    } catch (const std::exception& e) {
        VLOG_WARN(LogData, "the contacts cannot be read at close: %s", e.what());
    }
}

void TFrm_AddCust::Btn_CancelClick(TObject*) {
    Close();
}

void TFrm_AddCust::btn_exitClick(TObject*) {
    Close();
}

void TFrm_AddCust::cb_AutoClick(TObject*) {
    if (cb_Auto->Checked())
        ProposeNextCustCode();
    // The choice is stored on every click, not only at close.
    Frm_Data->RememberInteger(AddCustTexts::FormConfigSection, AddCustTexts::AutoCodeKey, cb_Auto->Checked() ? 1 : 0);
}

// The navigator has moved to another person: a person that cannot be loaded closes the dialog,
// so that no save writes a half-loaded person.
void TFrm_AddCust::DBNavigator1Click(TObject*, TNavigateBtn) {
    try {
        LoadCurrentPerson();
    } catch (...) {
        // ready_ is cleared before the error is shown, so a click on OK during the message does
        // nothing.
        ready_ = false;
        Application->HandleException(this);
        Close();
    }
}

void TFrm_AddCust::Edit_UrlDblClick(TObject*) {
    ShellExecuteFile(Handle(), "open", "http://" + Trim(Edit_Url->Text()), String(), String(), SW_SHOWNORMAL);
}

void TFrm_AddCust::Edit_EmailDblClick(TObject*) {
    ShellExecuteFile(Handle(), "open", "mailto:" + Trim(Edit_Email->Text()), String(), String(), SW_SHOWNORMAL);
}

void TFrm_AddCust::Edit_CategoryButtonClick(TObject*) {
    // The tree dialog opens in pick mode on the category table; its modal result is not used here.
    ShowModalDialog<TFrm_Tree>(this, [](TFrm_Tree& tree) {
        tree.PickMode = 1;
        tree.TreeTable = AddCustTexts::CategoryTable;
        tree.TreeCaption = AddCustTexts::CategoryCaption;
    });
}

void RegisterAddCustClasses() {
    static bool done = false;
    if (done)
        return;
    // The flag is set before the registrations, so a repeated call does nothing; the forms and
    // controls this dialog uses are registered before it, and its handlers under the names its
    // stored events use.
    done = true;
    RegisterDataClasses();
    RegisterStdCtrlsClasses();
    RegisterComCtrlsClasses();
    RegisterDBCtrlsClasses();
    RegisterRzBtnEdtClasses();
    RegisterTreeClasses();
    RegisterComponentClass<TFrm_AddCust>();
    RegisterProperties<TFrm_AddCust>()
        .Handler<&TFrm_AddCust::FormShow>("FormShow")
        .Handler<&TFrm_AddCust::FormClose>("FormClose")
        .Handler<&TFrm_AddCust::Btn_OKClick>("Btn_OKClick")
        .Handler<&TFrm_AddCust::Btn_CancelClick>("Btn_CancelClick")
        .Handler<&TFrm_AddCust::btn_exitClick>("btn_exitClick")
        .Handler<&TFrm_AddCust::cb_AutoClick>("cb_AutoClick")
        .Handler<&TFrm_AddCust::DBNavigator1Click>("DBNavigator1Click")
        .Handler<&TFrm_AddCust::Edit_UrlDblClick>("Edit_UrlDblClick")
        .Handler<&TFrm_AddCust::Edit_EmailDblClick>("Edit_EmailDblClick")
        .Handler<&TFrm_AddCust::Edit_CategoryButtonClick>("Edit_CategoryButtonClick");
}

/*
 * Shows a category table as a tree under a root node, lets the user add, rename and delete
 * categories, and in pick modes hands the selected category to the person dialog or the combined
 * search. TreeTable, TreeCaption and PickMode are set before the dialog is shown; FormShow fills
 * the tree and opens Qry_Hy on the table. Adding and AsChild carry the kind of edit from BeginAdd
 * or TB_EditClick to TB_SaveClick, and SetBrowsing switches the toolbar between browsing and
 * editing; whether TB_Add is enabled is how other handlers tell the two apart. Nodes added or
 * renamed here show code + "-" + name, which SplitNodeText takes apart; the root shows only the
 * caption.
 */
#include "U_tree.h"

#include "U_DataLogic.h"
#include "Dialogs.h"
#include "Encoding.h"
#include "FormFields.h"
#include "ScopeGuards.h"
#include "U_AddCust.h"
#include "U_Custom.h"
#include "TypeRegistry.h"
#include "U_CustomLogic.h"
#include "U_Data.h"
#include "U_S_Cust.h"
#include "U_treeTexts.h"

// Set by the constructor; the destructor clears it only while it still points at this dialog.
TFrm_Tree* Frm_Tree = nullptr;

TFrm_Tree::TFrm_Tree(TComponent* owner) : TForm(owner) {
    Frm_Tree = this;
}

TFrm_Tree::~TFrm_Tree() {
    if (Frm_Tree == this)
        Frm_Tree = nullptr;
}

namespace {

// The codes of a statement's rows, read through `query`.
TCodeReader CodesThrough(TADOQuery* query) {
    // Each call reopens `query` on the statement, replacing whatever it had open, and returns the
    // code of every row in row order.
    return [query](const String& sql) {
        OpenQuery(query, sql);
        std::vector<String> codes;
        for (const TCategoryRow& row : ReadCategoryRows(query)) codes.push_back(row.Code);
        return codes;
    };
}

void Inform(const String& text) {
    MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK});
}

void MarkCategoryNode(TTreeNode* node) {
    // Image 0 marks category nodes, both unselected and selected; the root is left unmarked.
    node->SetImageIndex(0);
    node->SetSelectedIndex(0);
}

}  // namespace

void FillCategoryTree(TCustomTreeView* view, const String& table, const String& caption) {
    OpenQuery(Frm_Data->Qry_HY, CategoryTreeSql(table));
    const std::vector<TCategoryNode> nodes = BuildCategoryTree(caption, ReadCategoryRows(Frm_Data->Qry_HY));
    TTreeNodes* items = view->Items();
    items->BeginUpdate();
    const auto endUpdate = OnScopeExit([items] { items->EndUpdate(); });
    items->Clear();
    std::vector<TTreeNode*> made;
    made.reserve(nodes.size());
    // Each node's Parent must index an earlier node, since `made` holds only the nodes already
    // added; a negative Parent makes a top-level node.
    for (const TCategoryNode& n : nodes) {
        if (n.Parent < 0) {
            made.push_back(items->Add(nullptr, n.Text));
        } else {
            made.push_back(items->AddChild(made[static_cast<std::size_t>(n.Parent)], n.Text));
            MarkCategoryNode(made.back());
        }
    }
    // Only the first node opens, one level deep; it must exist, or front() has no node to give.
    made.front()->Expand(false);
}

void TFrm_Tree::Loaded() {
    inherited::Loaded();
    BindComponent(this, ToolBar1, "ToolBar1");
    BindComponent(this, TB_Add, "TB_Add");
    BindComponent(this, TB_Edit, "TB_Edit");
    BindComponent(this, TB_Del, "TB_Del");
    BindComponent(this, TB_Save, "TB_Save");
    BindComponent(this, TB_Cancel, "TB_Cancel");
    BindComponent(this, TB_Select, "TB_Select");
    BindComponent(this, TB_Refresh, "TB_Refresh");
    BindComponent(this, TB_Close, "TB_Close");
    BindComponent(this, PopupMenu1, "PopupMenu1");
    BindComponent(this, N1, "N1");
    BindComponent(this, N2, "N2");
    BindComponent(this, TreeView1, "TreeView1");
    BindComponent(this, Edit_Code, "Edit_Code");
    BindComponent(this, Edit_Name, "Edit_Name");
    BindComponent(this, Qry_repeat, "Qry_repeat");
    BindComponent(this, Qry, "Qry");
    BindComponent(this, Qry_Hy, "Qry_Hy");
}

void TFrm_Tree::FormCreate(TObject*) {
    Edit_Code->SetText(String());
    Edit_Name->SetText(String());
    const String connection = Frm_Data->ADOConnection1->ConnectionString();
    // All three queries use the main connection's string, so they reach the same database as the
    // rest of the program.
    for (TADOQuery* query : {Qry_repeat, Qry, Qry_Hy}) {
        query->SetConnectionString(connection);
        // A file another program holds is waited for as long as everywhere else.
        query->OwnConnectionTimeout = Frm_Data->ADOConnection1->ConnectionTimeout();
    }
}

void TFrm_Tree::FormShow(TObject*) {
    SetCaption(TreeCaption);
    try {
        FillCategoryTree(TreeView1, TreeTable, TreeCaption);
        OpenQuery(Qry_Hy, CategoryTableSql(TreeTable));
    } catch (...) {
        // A tree that cannot be read is not offered for editing: the failure is said and the
        // dialog closes (the show is still under way; the close comes next).
        Application->HandleException(this);
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

void TFrm_Tree::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    // With any modifier held the key is left to the default handling.
    if (!Shift.Empty())
        return;
    // The keys the add button's menu shows.
    if ((Key == VK_F3 && N1->Enabled()) || (Key == VK_F4 && N2->Enabled())) {
        const bool sibling = Key == VK_F3;
        // F3 and F4 are swallowed even while TB_Add is disabled, so during an edit they do nothing
        // at all.
        Key = 0;
        if (TB_Add->Enabled()) {
            if (sibling)
                N1Click(N1);
            else
                N2Click(N2);
        }
        return;
    }
    if (Key == VK_ESCAPE) {
        Key = 0;
        // Escape drops an edit under way; while browsing it closes the dialog.
        if (TB_Cancel->Enabled())
            TB_CancelClick(TB_Cancel);
        else
            TB_CloseClick(TB_Close);
    } else if (Key == VK_RETURN && TB_Save->Enabled() &&
               (ActiveControl() == Edit_Name || ActiveControl() == Edit_Code)) {
        Key = 0;
        TB_SaveClick(TB_Save);
    }
}

void TFrm_Tree::ShowNodeFields(TTreeNode* node) {
    if (!node) {
        Edit_Code->SetText(String());
        Edit_Name->SetText(String());
        return;
    }
    const bool root = node->Level() == 0;
    // The root has no code; its name field shows the caption.
    const TNodeFields fields = root ? TNodeFields{String(), node->Text()} : SplitNodeText(node->Text());
    Edit_Code->SetText(fields.Code);
    Edit_Name->SetText(fields.Name);
    // Adding a sibling is offered for any node but the root.
    N1->SetEnabled(!root);
}

void TFrm_Tree::TreeView1Click(TObject*) {
    // On an empty tree or with no selection the fields keep their text.
    if (TreeView1->Items()->Count() == 0 || !TreeView1->Selected())
        return;
    ShowNodeFields(TreeView1->Selected());
}

void TFrm_Tree::TreeView1Change(TObject*, TTreeNode* node) {
    // While a node is entered or renamed the fields keep what is typed.
    if (TB_Add->Enabled())
        ShowNodeFields(node);
}

void TFrm_Tree::TreeView1DblClick(TObject*) {
    PickCategory();
}

void TFrm_Tree::TB_SelectClick(TObject*) {
    PickCategory();
}

void TFrm_Tree::TB_AddClick(TObject*) {
    BeginAddChild();
}

void TFrm_Tree::N2Click(TObject*) {
    BeginAddChild();
}

void TFrm_Tree::N1Click(TObject*) {
    BeginAddSibling();
}

void TFrm_Tree::BeginAddSibling() {
    BeginAdd(false);
}

void TFrm_Tree::BeginAddChild() {
    BeginAdd(true);
}

void TFrm_Tree::BeginAdd(bool asChild) {
    // The fields are refreshed first because ProposeNextCode builds its proposal from Edit_Code's
    // text, the selected node's code.
    ShowNodeFields(TreeView1->Selected());
    const TCodeProposal proposal =
        ProposeNextCode(TreeTable, Edit_Code->Text(), asChild, CodesThrough(Frm_Data->Qry_Temp));
    if (proposal.Refused) {
        Inform(proposal.Message);
        return;
    }
    Edit_Code->SetEnabled(true);
    Edit_Name->SetEnabled(true);
    // Adding 1 routes TB_SaveClick to SaveNew; AsChild tells SaveNew where to hang the node when
    // no node has its parent code.
    Adding = 1;
    AsChild = asChild ? 1 : 0;
    Edit_Code->SetText(proposal.Code);
    if (proposal.ClearName)
        Edit_Name->SetText(String());
    Edit_Name->SetFocus();
    // From here TreeView1Change no longer overwrites what is typed.
    SetBrowsing(false);
}

void TFrm_Tree::SetBrowsing(bool browsing) {
    TB_Add->SetEnabled(browsing);
    TB_Edit->SetEnabled(browsing);
    TB_Del->SetEnabled(browsing);
    TB_Save->SetEnabled(!browsing);
    TB_Cancel->SetEnabled(!browsing);
}

void TFrm_Tree::TB_EditClick(TObject*) {
    ShowNodeFields(TreeView1->Selected());
    // Adding 0 routes the save to SaveName; the code stays locked because a rename keeps it.
    Adding = 0;
    Edit_Name->SetEnabled(true);
    Edit_Code->SetEnabled(false);
    // Typing goes to the name, not to the tree's search.
    Edit_Name->SetFocus();
    SetBrowsing(false);
}

// What was typed is dropped: the fields show the selected node as it is stored.
void TFrm_Tree::TB_CancelClick(TObject*) {
    AsChild = 0;
    // Back to browsing, so node changes refresh the fields again.
    SetBrowsing(true);
    ShowNodeFields(TreeView1->Selected());
}

void TFrm_Tree::TB_SaveClick(TObject*) {
    if (Adding == 1)
        SaveNew();
    else
        SaveName();
}

TTreeNode* TFrm_Tree::NodeOfCode(const String& code) {
    TTreeNodes* items = TreeView1->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TTreeNode* node = items->Item(i);
        const bool root = node->Level() == 0;
        // The root matches only the empty code; another node matches when the code part of its
        // text equals `code`.
        if (root ? code.empty() : !code.empty() && SplitNodeText(node->Text()).Code == code)
            return node;
    }
    return nullptr;
}

void TFrm_Tree::SaveNew() {
    const String code = Trim(Edit_Code->Text());
    const String name = Trim(Edit_Name->Text());
    const TCategoryCheck check = CheckNewCategory(TreeTable, Edit_Code->Text(), CodesThrough(Qry_repeat));
    if (!check.Ok) {
        Inform(check.Message);
        if (check.FocusCode)
            Edit_Code->SetFocus();
        return;
    }
    // The name is checked only after the code, so a bad code is reported first; NameFits reads the
    // field's size from Qry_Hy.
    if (!NameGiven() || !NameFits())
        return;
    PostCategoryRow([&] {
        Qry_Hy->Append();
        Qry_Hy->FieldByName("code")->SetAsString(code);
        Qry_Hy->FieldByName("name")->SetAsString(name);
    });
    // Under the node of the parent code (the selected node or its parent when the code is the
    // one proposed).
    TTreeNode* parent = NodeOfCode(code.substr(0, code.size() - 2));
    if (!parent) {
        TTreeNode* selected = TreeView1->Selected();
        // With no node of that code, a child add hangs under the selected node and a sibling add
        // under the selected node's parent.
        parent = selected && AsChild == 0 ? selected->Parent() : selected;
    }
    TTreeNode* added = TreeView1->Items()->AddChild(parent, code + "-" + name);
    MarkCategoryNode(added);
    SetBrowsing(true);
    // Shown even under a collapsed parent, and selected (the fields follow).
    if (parent)
        parent->Expand(false);
    added->SetSelected(true);
    ShowNodeFields(added);
}

bool TFrm_Tree::NameFits() {
    const int size = Qry_Hy->FieldByName("name")->Size();
    // A size of 0 or less sets no limit; otherwise characters are compared with the size, so a
    // size of 20 lets through 20 characters whatever their bytes.
    if (size <= 0 || Utf8Length(Trim(Edit_Name->Text())) <= static_cast<std::size_t>(size))
        return true;
    Inform(TreeTexts::NameTooLongHead + std::to_string(size) + TreeTexts::NameTooLongTail);
    Edit_Name->SetFocus();
    return false;
}

void TFrm_Tree::PostCategoryRow(const std::function<void()>& fill) {
    try {
        fill();
        Qry_Hy->Post();
    } catch (...) {
        // Nothing of the refused row stays behind to be written by the next save.
        try {
            // Only an active set that is inserting or editing has a row to drop; a failure of that
            // cancel is logged and the first failure is the one passed on.
            if (Qry_Hy->Active() && Qry_Hy->State() != dsBrowse)
                Qry_Hy->Cancel();
        } catch (...) {
            LogFailedCleanup("cancelling a refused category row");
        }
        throw;
    }
}

bool TFrm_Tree::NameGiven() {
    if (!Trim(Edit_Name->Text()).empty())
        return true;
    Inform(TreeTexts::NameEmpty);
    Edit_Name->SetFocus();
    return false;
}

void TFrm_Tree::SaveName() {
    const String code = Trim(Edit_Code->Text());
    const String name = Trim(Edit_Name->Text());
    const TCategoryCheck check = CheckRenameCategory(TreeTable, Edit_Code->Text(), CodesThrough(Frm_Data->Qry_Temp));
    if (!check.Ok) {
        // The check's message is shown with OK only, and nothing is saved.
        MessageDlg(check.Message, mtConfirmation, TMsgDlgButtons{mbOK});
        return;
    }
    if (!NameGiven())
        return;
    TTreeNode* node = NodeOfCode(code);
    // A code with no node in the tree writes nothing.
    if (!node)
        return;
    // Qry_Hy is reopened on this code's row alone so Edit changes that row, and it stays on that
    // statement afterwards.
    OpenQuery(Qry_Hy, CategoryCodeSql(TreeTable, code));
    if (!NameFits())
        return;
    PostCategoryRow([&] {
        Qry_Hy->Edit();
        Qry_Hy->FieldByName("name")->SetAsString(name);
    });
    Edit_Code->SetEnabled(false);
    Edit_Name->SetEnabled(false);
    // The node shows the new name only after the row was posted; a failed post throws before this.
    node->SetText(code + "-" + name);
    SetBrowsing(true);
}

void TFrm_Tree::TB_DelClick(TObject*) {
    TTreeNode* node = TreeView1->Selected();
    // No selection does nothing, a node with children is refused, anything else is asked about.
    switch (CategoryDeleteStepFor(node != nullptr, node && node->Level() == 0, node && node->HasChildren())) {
    case TCategoryDeleteStep::Nothing:
        return;
    case TCategoryDeleteStep::RefuseChildren:
        ShowMessage(TreeTexts::DeleteHasChildren);
        return;
    case TCategoryDeleteStep::Ask:
        break;
    }
    // The question names the node it deletes.
    if (MessageDlg(String(TreeTexts::DeleteQuestion) + "\n\n" + node->Text(), mtConfirmation, mbOKCancel) != mrOk)
        return;
    // The row goes first: a failed delete leaves the node shown.
    ExecQuery(Frm_Data->Qry_Temp, CategoryDeleteSql(TreeTable, SplitNodeText(node->Text()).Code));
    node->Delete();
    // The tree selects another node (the parent): the fields show that one.
    ShowNodeFields(TreeView1->Selected());
}

void TFrm_Tree::PickCategory() {
    // Mode 3 closes on a pick, modes 1 and 2 hand the pick on, and any other mode keeps the dialog
    // open as an editor.
    if (PickMode == 3) {
        Close();
        return;
    }
    if (PickMode != 1 && PickMode != 2)
        return;
    TTreeNode* node = TreeView1->Selected();
    if (!node)
        return;
    ShowNodeFields(node);
    const TCategoryPick pick = CategoryPickOf(Edit_Code->Text(), Edit_Name->Text());
    if (PickMode == 1) {
        // The person dialog that opened this one shows the pick and files the person under it.
        TFrm_AddCust* dialog = dynamic_cast<TFrm_AddCust*>(Owner());
        if (!dialog)
            dialog = Frm_AddCust;
        if (dialog)
            dialog->SetPickedCategory(pick.Code, pick.Name);
        // The picked name and IniCode are remembered in the ini file.
        Frm_Data->RememberString(TreeTexts::IniSection, TreeTexts::IniCategoryKey, pick.Name);
        Frm_Data->RememberString(TreeTexts::IniSection, TreeTexts::IniCodeKey, pick.IniCode);
    }
    // The combined search takes the code as the field shows it.
    if (PickMode == 2 && Frm_S_Cust)
        Frm_S_Cust->Edit_cate->SetText(Edit_Code->Text());
    Close();
}

void TFrm_Tree::TB_RefreshClick(TObject*) {
    FillCategoryTree(TreeView1, TreeTable, TreeCaption);
    // Refilling leaves no selection; selecting the first node makes the fields follow it through
    // TreeView1Change.
    if (TTreeNode* first = TreeView1->Items()->GetFirstNode())
        first->SetSelected(true);
}

void TFrm_Tree::TB_CloseClick(TObject*) {
    Close();
}

void RegisterTreeClasses() {
    // Registration runs once however often this is called.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDataClasses();
    RegisterStdCtrlsClasses();
    RegisterMenusClasses();
    RegisterComCtrlsClasses();
    RegisterComponentClass<TFrm_Tree>();
    RegisterProperties<TFrm_Tree>()
        .Handler<&TFrm_Tree::FormCreate>("FormCreate")
        .Handler<&TFrm_Tree::FormShow>("FormShow")
        .Handler<&TFrm_Tree::FormKeyDown>("FormKeyDown")
        .Handler<&TFrm_Tree::TreeView1Click>("TreeView1Click")
        .Handler<&TFrm_Tree::TreeView1Change>("TreeView1Change")
        .Handler<&TFrm_Tree::TreeView1DblClick>("TreeView1DblClick")
        .Handler<&TFrm_Tree::TB_AddClick>("TB_AddClick")
        .Handler<&TFrm_Tree::N1Click>("N1Click")
        .Handler<&TFrm_Tree::N2Click>("N2Click")
        .Handler<&TFrm_Tree::TB_EditClick>("TB_EditClick")
        .Handler<&TFrm_Tree::TB_CancelClick>("TB_CancelClick")
        .Handler<&TFrm_Tree::TB_SaveClick>("TB_SaveClick")
        .Handler<&TFrm_Tree::TB_DelClick>("TB_DelClick")
        .Handler<&TFrm_Tree::TB_SelectClick>("TB_SelectClick")
        .Handler<&TFrm_Tree::TB_RefreshClick>("TB_RefreshClick")
        .Handler<&TFrm_Tree::TB_CloseClick>("TB_CloseClick");
}

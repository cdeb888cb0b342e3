/*
 * Runs the mapping dialog of the workbook import, which the main window shows modally after it has
 * opened the workbook and stored the headers in T_Temp and a first mapping in T_Import. On show,
 * the dialog points its queries at the data module's connection, opens them and fills the grid's
 * pick list of headers. The start button reads the mapping back and hands the sheet to
 * ImportSheetRows. The spreadsheet objects live on Frm_Main and are released when the dialog
 * closes.
 */
#include "U_Import.h"

#include "BusyCursor.h"
#include "Dialogs.h"
#include "FormFields.h"
#include "TypeRegistry.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Field.h"
#include "U_ImportLogic.h"
#include "U_ImportTexts.h"
#include "U_Main.h"

TFrm_Import* Frm_Import = nullptr;

TFrm_Import::TFrm_Import(TComponent* owner) : TForm(owner) {
    Frm_Import = this;
}

TFrm_Import::~TFrm_Import() {
    // Only a dialog that is still the global one clears it, so freeing an older dialog cannot
    // erase a newer one.
    if (Frm_Import == this)
        Frm_Import = nullptr;
}

void TFrm_Import::Loaded() {
    inherited::Loaded();
    BindComponent(this, Label1, "Label1");
    BindComponent(this, DBGridEh1, "DBGridEh1");
    BindComponent(this, DS_Import, "DS_Import");
    BindComponent(this, Qry_Import, "Qry_Import");
    BindComponent(this, Btn_Start, "Btn_Start");
    BindComponent(this, Btn_Exit, "Btn_Exit");
    BindComponent(this, Qry_Temp, "Qry_Temp");
    BindComponent(this, Qry_Field, "Qry_Field");
    BindComponent(this, Qry_Cust, "Qry_Cust");
    BindComponent(this, Qry_CellID, "Qry_CellID");
    BindComponent(this, Qry_Contact, "Qry_Contact");
    BindComponent(this, Qry_Str, "Qry_Str");
}

void TFrm_Import::FormShow(TObject*) {
    SetCaption(ImportTexts::Caption);
    // ExcelRows counts the header row too, so a used range of 11 rows is announced as 10 records.
    const int rows = Frm_Main ? Frm_Main->ExcelRows : 0;
    Label1->SetCaption(String(ImportTexts::RecordsBefore) + std::to_string(rows - 1) + ImportTexts::RecordsAfter);
    // Every query works on the one shared connection, so these read T_Temp and T_Import as the
    // main window just wrote them.
    for (TADOQuery* query : {Qry_Import, Qry_Temp, Qry_Field, Qry_Cust, Qry_CellID, Qry_Contact, Qry_Str})
        query->SetConnection(Frm_Data->ADOConnection1);
    OpenQuery(Qry_Temp, "Select * from T_Temp");
    OpenQuery(Qry_Cust, "Select * from custom");
    OpenQuery(Qry_Contact, "Select * from Contact");
    OpenQuery(Qry_Import, "Select * from T_import order by importid");
    SetupGridColumns(DBGridEh1, Qry_Import, "import");
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    // The first column shows the target and may not be edited; the second takes its choices from
    // the headers recorded in T_Temp, one per sheet column.
    if (columns->Count() > 0)
        columns->ColumnAt(0)->SetReadOnly(true);
    if (columns->Count() > 1) {
        TStrings* pick = columns->ColumnAt(1)->PickList();
        pick->Clear();
        for (Qry_Temp->First(); !Qry_Temp->Eof(); Qry_Temp->Next())
            pick->Add(Qry_Temp->FieldByName("S_Field")->AsString());
    }
}

void TFrm_Import::Btn_StartClick(TObject*) {
    TBusyCursor busy(Btn_Start);
    // An edit still open in the grid is part of the mapping.
    if (Qry_Import->State() == dsEdit || Qry_Import->State() == dsInsert)
        Qry_Import->Post();
    // Cells are read live from the active sheet of the still open spreadsheet program, each as its
    // displayed text.
    TExcelApplication* app = Frm_Main->ExcelApp.get();
    TImportSheet sheet;
    sheet.Rows = Frm_Main->ExcelRows;
    sheet.Columns = Frm_Main->ExcelColumns;
    sheet.Text = [app](int row, int column) { return app->ActiveSheet().cells().item(row, column).Text(); };
    // Both mappings are read before anything is written, so a chosen header that T_Temp lacks
    // stops the import at once.
    const std::vector<TImportColumn> persons = ReadImportColumns(Qry_Field, Qry_CellID, "custom");
    const std::vector<TImportColumn> contacts = ReadImportColumns(Qry_Field, Qry_CellID, "contact");
    TImportTargets targets;
    targets.Connection = Frm_Data->ADOConnection1;
    targets.Persons = Qry_Cust;
    targets.Contacts = Qry_Contact;
    targets.Work = Qry_Str;
    targets.OperatorName = Frm_Main->OperatorName;
    ImportSheetRows(targets, persons, contacts, sheet);
    // Reached only when ImportSheetRows returned; its errors go on to the application's handler.
    ShowMessage(ImportTexts::Succeeded);
}

void TFrm_Import::FormClose(TObject*, TCloseAction&) {
    if (!Frm_Main)
        return;
    if (Frm_Main->ExcelBook)
        Frm_Main->ExcelBook->close();
    if (Frm_Main->ExcelApp)
        Frm_Main->ExcelApp->quit();
    // Clearing both members lets the main window's own release, which checks them, find nothing
    // left to close.
    Frm_Main->ExcelBook = nullptr;
    Frm_Main->ExcelApp.reset();
}

void TFrm_Import::Btn_ExitClick(TObject*) {
    Close();
}

void RegisterImportClasses() {
    RegisterComponentClass<TFrm_Import>();
    RegisterProperties<TFrm_Import>()
        .Handler<&TFrm_Import::FormShow>("FormShow")
        .Handler<&TFrm_Import::Btn_StartClick>("Btn_StartClick")
        .Handler<&TFrm_Import::FormClose>("FormClose")
        .Handler<&TFrm_Import::Btn_ExitClick>("Btn_ExitClick");
}

/*
 * Holds the data module that owns the program's ADO connection, queries and data sources; it opens
 * the database named in the program folder's configuration file and answers report variables.
 * Loaded binds each component member to its streamed object by name, and FormCreate uses those
 * members. FormCreate reads the path from the ini file, builds and opens the connection, and
 * refuses a file without a custom table; only after that does Qry_Custom read info. Setting writes
 * go through Remember, which logs every failure but shows a message box only for the first one.
 * The report GetValue handlers forward to AnswerReportVariable with the main window's current
 * report state.
 */
#include "U_Data.h"

#include "AppLogic.h"
#include "U_DataLogic.h"
#include "FormFields.h"
#include "Streams.h"
#include "TypeRegistry.h"
#include "U_DataTexts.h"
#include "U_Main.h"

TFrm_Data* Frm_Data = nullptr;

namespace {

// A function-local static exists on first use regardless of static initialisation order; empty
// means the executable's folder is used.
String& ProgramFolderOverride() {
    static String folder;
    return folder;
}

// Whether the connected file has `table` (a trouble of the file itself is raised).
bool HasTable(TADOConnection* connection, const String& table) {
    try {
        // Only Prepare runs, so no rows are read; a failure to compile is taken to mean the table
        // name did not resolve.
        connection->Database().Prepare("select * from " + table + " where 0");
        return true;
    } catch (const EDatabaseFileError&) {
        throw;
    } catch (const EADOError&) {
        return false;
    }
}

}  // namespace

String ProgramFolder() {
    if (!ProgramFolderOverride().empty())
        return ProgramFolderOverride();
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // GetModuleFileNameW returns the buffer size when it truncates the path, so only a smaller
        // length is the whole path; otherwise the buffer doubles and the call is retried.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // ExtractFilePath keeps the trailing delimiter, the same shape SetProgramFolder gives the
    // override, so callers can append a file name directly.
    return ExtractFilePath(FromWide(buffer.c_str()));
}

void SetProgramFolder(const String& folder) {
    // An empty folder clears the override; otherwise a delimiter is added so ProgramFolder answers
    // in one form.
    ProgramFolderOverride() = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

TFrm_Data::TFrm_Data(TComponent* owner) : TDataModule(owner) {}

TFrm_Data::~TFrm_Data() = default;

void TFrm_Data::Loaded() {
    inherited::Loaded();
    BindComponent(this, ADOConnection1, "ADOConnection1");
    BindComponent(this, Qry_Cust, "Qry_Cust");
    BindComponent(this, DS_Cust, "DS_Cust");
    BindComponent(this, Qry_Contact, "Qry_Contact");
    BindComponent(this, DS_Contact, "DS_Contact");
    BindComponent(this, frDS_Contact, "frDS_Contact");
    BindComponent(this, Qry_Schedule, "Qry_Schedule");
    BindComponent(this, DS_Schedule, "DS_Schedule");
    BindComponent(this, Qry_Bill, "Qry_Bill");
    BindComponent(this, DS_Bill, "DS_Bill");
    BindComponent(this, Qry_BillDetail, "Qry_BillDetail");
    BindComponent(this, DS_BillDetail, "DS_BillDetail");
    BindComponent(this, Qry_Goods, "Qry_Goods");
    BindComponent(this, DS_Goods, "DS_Goods");
    BindComponent(this, Qry_Temp, "Qry_Temp");
    BindComponent(this, Qry_Str, "Qry_Str");
    BindComponent(this, Qry_Del, "Qry_Del");
    BindComponent(this, Qry_FieldShow, "Qry_FieldShow");
    BindComponent(this, Qry_Import, "Qry_Import");
    BindComponent(this, Qry_SoftInfo, "Qry_SoftInfo");
    BindComponent(this, Qry_HY, "Qry_HY");
    BindComponent(this, Qry_Custom, "Qry_Custom");
    BindComponent(this, Qry_Report, "Qry_Report");
}

void TFrm_Data::FormCreate(TObject*) {
    const String folder = ProgramFolder();
    IniFile = std::make_unique<TIniFile>(folder + AppConfig::FileName);
    DbPath = IniFile->ReadString(AppConfig::ConfigSection, AppConfig::DBConnKey, String());
    ConnectionString = BuildConnectionString(folder, DbPath);
    ADOConnection1->SetConnectionString(ConnectionString);
    try {
        ADOConnection1->Open();
        // A database file of another program (no person table) is no connection to ours.
        if (!HasTable(ADOConnection1, "custom"))
            throw EDatabaseFileError(TDatabaseFault::NotADatabase,
                                     DatabaseFaultMessage(TDatabaseFault::NotADatabase, ADOConnection1->DataSource()),
                                     "no table custom");
        Connected = true;
    } catch (const std::exception&) {
        // Any std::exception from Open or the table check leads here. Yes clears the stored
        // database path so that the next start does not use the same file; the application
        // terminates either way, and Qry_Custom is not opened.
        const int answer = Application->MessageBox(DataTexts::ConnectFailed, DataTexts::ConnectFailedCaption,
                                                   MB_YESNO | MB_ICONINFORMATION);
        if (answer == IDYES)
            RememberString(AppConfig::ConfigSection, AppConfig::DBConnKey, String());
        Application->Terminate();
        return;
    }
    // This is reached only with a connection that passed the table check.
    OpenQuery(Qry_Custom, "select * from info");
}

template <class F>
void TFrm_Data::Remember(F write) {
    try {
        write();
    } catch (const std::exception& e) {
        VLOG_WARN(LogData, "a setting cannot be written: %s", e.what());
        // settingFailureShown_ limits the box to the first failure on this module; later failures
        // are only logged.
        if (settingFailureShown_)
            return;
        settingFailureShown_ = true;
        Application->MessageBox(String(DataTexts::SettingNotSavedHead) + IniFile->FileName() +
                                    DataTexts::SettingNotSavedTail,
                                DataTexts::SettingNotSavedCaption, MB_OK | MB_ICONINFORMATION);
    }
}

void TFrm_Data::RememberString(const String& section, const String& key, const String& value) {
    // The lambda captures by reference, which holds because Remember calls it before returning.
    Remember([&] { IniFile->WriteString(section, key, value); });
}

void TFrm_Data::RememberInteger(const String& section, const String& key, int value) {
    Remember([&] { IniFile->WriteInteger(section, key, value); });
}

bool TFrm_Data::AnswerReport(const String& asked, const char* answered, Variant& value) {
    // Without the main window there is no report state, so the variable is left unanswered and
    // false is returned.
    if (!Frm_Main)
        return false;
    TReportVariableSource source;
    source.Active = Frm_Main->ReportVariablesOn;
    source.Mode = Frm_Main->ReportContactMode;
    source.Report = Qry_Report;
    source.Fallback = Frm_Main->ReportContactText;
    return AnswerReportVariable(asked, answered, source, value);
}

void TFrm_Data::fr_EnveLabelGetValue(const String& ParName, Variant& ParValue) {
    // The envelope label and envelope reports answer contactname, while the basic customer report
    // answers contact_name; the returned flag is not used.
    AnswerReport(ParName, "contactname", ParValue);
}

void TFrm_Data::fr_CustBasicGetValue(const String& ParName, Variant& ParValue) {
    AnswerReport(ParName, "contact_name", ParValue);
}

void TFrm_Data::fr_EnvelopGetValue(const String& ParName, Variant& ParValue) {
    AnswerReport(ParName, "contactname", ParValue);
}

void RegisterDataModuleClasses() {
    RegisterDataClasses();
    RegisterReportDataSetClasses();
    RegisterComponentClass<TFrm_Data>();
    // FormCreate is registered under its name so that the streamed creation event can be connected
    // to this handler.
    RegisterProperties<TFrm_Data>().Handler<&TFrm_Data::FormCreate>("FormCreate");
}

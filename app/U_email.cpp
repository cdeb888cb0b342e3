/*
 * Exports the e-mail addresses of the persons in Frm_Data's Qry_Cust to a text file in the Export
 * folder and then hands that file to the shell. Btn_startClick checks the typed name, sets
 * exporting_ and disables the start button; WriteEmailAddresses calls back after each block of
 * rows, and the callback moves the progress bar, counts in the caption, pumps messages and throws
 * EAbort once btn_exitClick has set cancelled_ or the form has a modal result. exporting_ is how
 * btn_exitClick tells a cancel request from a plain close, and a scope guard restores the controls
 * however the export ends.
 */
#include "U_email.h"

#include "DateTime.h"
#include "Encoding.h"
#include "FormFields.h"
#include "ScopeGuards.h"
#include "ShellSeam.h"
#include "TypeRegistry.h"
#include "U_Data.h"
#include "U_emailLogic.h"
#include "U_emailTexts.h"

TFrm_Email* Frm_Email = nullptr;

TFrm_Email::TFrm_Email(TComponent* owner) : TForm(owner) {
    Frm_Email = this;
}

TFrm_Email::~TFrm_Email() {
    if (Frm_Email == this)
        Frm_Email = nullptr;
}

void TFrm_Email::Loaded() {
    inherited::Loaded();
    BindComponent(this, Label1, "Label1");
    BindComponent(this, Edit1, "Edit1");
    BindComponent(this, RadioGroup1, "RadioGroup1");
    BindComponent(this, ProgressBar1, "ProgressBar1");
    BindComponent(this, Btn_start, "Btn_start");
    BindComponent(this, btn_exit, "btn_exit");
    BindComponent(this, Query, "Query");
}

void TFrm_Email::FormCreate(TObject*) {
    SetCaption(EmailTexts::Caption);
    // Today's date in DateFormat is offered as the file name; the user may type another.
    Edit1->SetText(FormatDateTime(EmailTexts::DateFormat, Date()));
}

void TFrm_Email::Btn_startClick(TObject*) {
    const String name = Trim(Edit1->Text());
    // Only a plain file name of the Export folder: nothing is written elsewhere or under a name
    // the system takes for something else.
    const String fault = EmailFileNameFault(name);
    if (!fault.empty()) {
        Application->MessageBox(fault, EmailTexts::Warning, MB_ICONINFORMATION);
        return;
    }
    const String file = EmailFilePath(ProgramFolder(), name);
    TADOQuery* list = Frm_Data->Qry_Cust;
    ProgressBar1->SetPosition(0);
    // The bar's maximum is the row count; the callback reports rows walked, which reaches exactly
    // that count after the last block.
    ProgressBar1->SetMax(list->RecordCount());
    exporting_ = true;
    // Reset here so a cancel asked during an earlier export cannot stop this one.
    cancelled_ = false;
    Btn_start->SetEnabled(false);
    bool aborted = false;
    {
        // Runs on a normal end, after a cancel and while any other exception unwinds, so the start
        // button is never left disabled.
        const auto done = OnScopeExit([this] {
            exporting_ = false;
            ProgressBar1->SetPosition(0);
            Btn_start->SetEnabled(true);
        });
        try {
            WriteEmailAddresses(list, file, [this](int walked) {
                ProgressBar1->SetPosition(walked);
                SetCaption(String(EmailTexts::Caption) + EmailTexts::CounterOpen + std::to_string(walked) +
                           EmailTexts::CounterClose);
                // 退出 and the close box are answered while the rows are read.
                Application->ProcessMessages();
                if (cancelled_ || ModalResult() != mrNone)
                    throw EAbort("");
            });
        } catch (const EAbort&) {
            // Only a cancel is caught; any other failure of the write passes on after the guard
            // has run, and the shell is not asked to open anything.
            aborted = true;
        }
    }
    if (aborted) {
        // A cancelled export closes the dialog, as the exit request meant.
        Close();
        return;
    }
    // The file stays whatever the shell answers; a failure is said.
    const std::intptr_t opened = ShellExecuteFile(Handle(), String(), file, String(), String(), SW_SHOWNORMAL);
    // The shell answers a value above 32 on success; 32 or below is an error code, and
    // SE_ERR_NOASSOC gets its own text.
    if (opened <= 32) {
        const String why = opened == SE_ERR_NOASSOC
                               ? String(EmailTexts::OpenFailedNoProgram)
                               : EmailTexts::OpenFailedCode + std::to_string(opened) + EmailTexts::OpenFailedCodeEnd;
        ShowMessageBox(Handle(), EmailTexts::OpenFailedHead + file + why, Application->Title(), MB_ICONWARNING | MB_OK);
    }
}

void TFrm_Email::btn_exitClick(TObject*) {
    // During an export only the flag is set; the callback sees it after pumping messages and
    // aborts, and the close follows once the write has unwound.
    if (exporting_) {
        cancelled_ = true;
        return;
    }
    Close();
}

void RegisterEmailClasses() {
    // Registration runs once however often this is called.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDataClasses();
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterComCtrlsClasses();
    RegisterComponentClass<TFrm_Email>();
    RegisterProperties<TFrm_Email>()
        .Handler<&TFrm_Email::FormCreate>("FormCreate")
        .Handler<&TFrm_Email::Btn_startClick>("Btn_startClick")
        .Handler<&TFrm_Email::btn_exitClick>("btn_exitClick");
}

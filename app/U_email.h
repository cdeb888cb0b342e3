// The e-mail export dialog: writes the listed persons' addresses to Export\<name>.txt.
#pragma once

#include "ADODB.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TFrm_Email : public TForm {
    VESTREL_CLASS(TFrm_Email, TForm)
public:
    // The global Frm_Email holds the dialog while it exists.
    explicit TFrm_Email(TComponent* owner);
    ~TFrm_Email() override;
    void Loaded() override;

    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TButton* Btn_start = nullptr;
    TButton* btn_exit = nullptr;
    TADOQuery* Query = nullptr;  // used by nothing

    // Caption, and today's date as the name.
    void FormCreate(TObject* Sender);
    // Writes the file of Qry_Cust's addresses, then opens it with the shell. The dialog stays open.
    // The person list stays on its current person.
    void Btn_startClick(TObject* Sender);
    // Closes; during an export it cancels it at once (no file is left) and then closes.
    void btn_exitClick(TObject* Sender);

    bool Exporting() const { return exporting_; }

private:
    bool exporting_ = false;
    bool cancelled_ = false;
};

extern TFrm_Email* Frm_Email;

void RegisterEmailClasses();

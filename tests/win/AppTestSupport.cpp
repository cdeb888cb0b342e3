#include "../TestDataPaths.h"
#include "AppTestSupport.h"

#include "Encoding.h"
#include "Streams.h"
#include "TestControls.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Main.h"
#include "U_login.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

// The stream fails on a missing or unreadable file, and the iterators then yield nothing, so the
// result is an empty string and nothing is thrown.
String FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return String((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TChosenFile::TChosenFile(String path) {
    // Every request is recorded, including cancelled ones. An empty path answers false, as a
    // cancelled dialog would. Any other path becomes both the file name and the only entry of
    // Files. The path is captured by value, so it outlives the constructor's argument.
    previous_ = SetFileDialogFunction([this, path](TFileDialogRequest& request) {
        requests.push_back(request);
        if (path.empty())
            return false;
        request.FileName = path;
        request.Files = {path};
        return true;
    });
}

TChosenFile::~TChosenFile() {
    SetFileDialogFunction(std::move(previous_));
}

// A rooted host path gets the drive prefix: "/tmp/a.mdb" becomes "Z:/tmp/a.mdb". A lone "/" or a
// relative path is passed through unchanged because of the size check.
std::filesystem::path HostPath(const char* path) {
    const String text = path;
    return std::filesystem::path(Utf8ToPath(text.size() > 1 && text[0] == '/' ? "Z:" + text : text));
}

std::optional<String> ProgramResource(const String& className) {
    return FindExecutableFormResource(className);
}

TScratchProgramFolder::TScratchProgramFolder(const char* tag) {
    // The process id and this per-process counter together give each fixture its own folder, both
    // within one run and across test processes running side by side. remove_all first clears any
    // leftover with the same name.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vestrel-" + String(tag) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_ / "DataBase");
    std::filesystem::copy_file(HostPath(TestAppDatabase()), path_ / "DataBase" / "Custom.mdb");
    // From here on the program resolves its files under this folder. The destructor resets it to
    // empty before deleting the tree.
    SetProgramFolder(PathToUtf8(path_));
}

TScratchProgramFolder::~TScratchProgramFolder() {
    SetProgramFolder(String());
    std::error_code ignored;
    // The error_code overload keeps a failed delete, such as a file still held open, from throwing
    // out of a destructor.
    std::filesystem::remove_all(path_, ignored);
}

String TScratchProgramFolder::Folder() const {
    return IncludeTrailingPathDelimiter(PathToUtf8(path_));
}

void CreateProgramForms() {
    // The main window is created first and the login last; FreeProgramForms frees them in the
    // reverse order.
    Application->CreateForm(Frm_Main);
    Application->CreateForm(Frm_Data);
    Application->CreateForm(Frm_Login);
}

void FreeProgramForms() {
    // Null pointers are skipped, so calling this before any creation or twice in a row is
    // harmless. Each pointer is reset so later code sees the form as gone. Draining afterwards
    // handles the messages that the destruction posts.
    for (TComponent** form : {reinterpret_cast<TComponent**>(&Frm_Login), reinterpret_cast<TComponent**>(&Frm_Data),
                              reinterpret_cast<TComponent**>(&Frm_Main)})
        if (*form) {
            (*form)->Free();
            *form = nullptr;
        }
    DrainMessages();
}

void LogInAndShowMain(int index, const char* password) {
    Frm_Login->Show();
    DrainMessages();
    Frm_Login->Combo_User->SetItemIndex(index);
    Frm_Login->Edit_Pass->SetText(password);
    SendMessageW(Frm_Login->Btn_ok->Handle(), BM_CLICK, 0, 0);
    DrainMessages();
    if (!Frm_Login->LoginOk)
        throw std::runtime_error("the login failed");
    Frm_Main->Show();
    DrainMessages();
}

String ProgramValue(const String& sql) {
    TADOQuery* query = New<TADOQuery>(nullptr);
    try {
        query->SetConnection(Frm_Data->ADOConnection1);
        OpenQuery(query, sql);
    } catch (...) {
        query->Free();
        throw;
    }
    const String value = query->IsEmpty() ? String("<none>") : query->Fields()->Fields(0)->AsString();
    query->Free();
    return value;
}

int ProgramCount(const String& sql) {
    return std::stoi(ProgramValue(sql));
}

TModalFormAnswer::TModalFormAnswer(std::function<bool(TCustomForm*)> match, std::function<void(TCustomForm*)> act)
    : match_(std::move(match)), act_(std::move(act)), previousIdle_(Application->OnIdle) {
    Application->OnIdle = Event<&TModalFormAnswer::Idle>(this);
}

// Answers nest (a dialog opened from an answered dialog): the outer one keeps answering afterwards.
TModalFormAnswer::~TModalFormAnswer() {
    Application->OnIdle = previousIdle_;
}

void TModalFormAnswer::Idle(TObject* sender, bool& done) {
    // The modal loop looks at the answered form's result at once, without waiting for a message.
    if (!seen_ && AnswerModalForm()) {
        done = false;
        return;
    }
    if (previousIdle_)
        previousIdle_(sender, done);
}

// The first visible form that is modal and accepted by match_ is answered once. seen_ then stops
// all later answers from this object. An exception from act_ becomes a test failure rather than
// escaping the idle loop. If act_ left no modal result and the form is still visible, Close is
// called so that the modal loop can end.
bool TModalFormAnswer::AnswerModalForm() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form->FormState().Contains(fsModal) || !match_(form))
            continue;
        seen_ = true;
        try {
            act_(form);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "raised: " << e.what();
        }
        if (form->ModalResult() == mrNone && form->Visible())
            form->Close();
        return true;
    }
    return false;
}

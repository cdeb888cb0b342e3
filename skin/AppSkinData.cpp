/*
 * Holds one skin as a form component: the skin archive's bytes live in skinData_, stored with the
 * form as a count followed by the bytes, or taken from a file by ChangeSkinFile. LoadSkinData
 * opens the archive and its ini, then ReadSkinIni turns them into frames, colours, caption
 * buttons, control elements and pictures built from them. While ReadSkinIni runs, the temporary
 * pointers skinReader_, entryStream_, skinIni_ and sectionNames_ are set, and Int, Str,
 * ColourValue and LoadBitmap depend on them. Loaded, StartSkinManager, SetActive and ApplyNewSkin
 * register the component with the shared skin manager and post skin, unskin or refresh actions to
 * it. The file ends with small text and window helpers for the skinners.
 */
#include "AppSkinData.h"

#include "AppSkinScrollbar.h"
#include "SkinArchive.h"
#include "SkinBitmapUtils.h"
#include "SkinIni.h"
#include "SkinManage.h"
#include "SkinStore.h"

#include "Dialogs.h"
#include "Encoding.h"
#include "Forms.h"
#include "FormReader.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cctype>

// SkinDamagedMessage is shown by Loaded, at most once, when stored bytes could not be read.
// SkinKeptMessage is appended to every refusal in ChangeSkinFile. SkinFileUnnamedMessage is shown
// when an empty name is given.
const char* const SkinDamagedMessage = "皮肤数据已损坏，无法加载。程序将以系统默认外观运行。";
const char* const SkinKeptMessage = "\n当前皮肤保持不变。";
const char* const SkinFileUnnamedMessage = "没有指定皮肤文件。";

namespace {

// Rows of the form ClassName=kind. The constructor copies them into skin3rd_ as the default
// Skin3rd list, in this order and with their case as written.
const char* const defaultClassMap[] = {
    "TCategoryButtons=scrollbar", "TPngBitBtn=pngbitbtn", "TVirtualStringTree=scrollbar",
    "TVirtualDrawTree=scrollbar", "TTBXDockablePanel=Panel", "TAdvPanelGroup=scrollbar", "TComboboxex=combobox",
    "TRxSpeedButton=speedbutton", "THTMLViewer=scrollbar", "TDBCtrlGrid=scrollbar", "TfrSpeedButton=speedbutton",
    "TfrTBButton=speedbutton", "TControlBar=Panel", "TTBDock=Panel", "TTBToolbar=Panel", "TImageEnMView=scrollbar",
    "TImageEnView=scrollbar", "TAdvMemo=scrollbar", "TDBAdvMemo=scrollbar", "TcxDBLookupComboBox=combobox",
    "TcxDBComboBox=combobox", "TcxDBDateEdit=combobox", "TcxDBImageComboBox=combobox", "TcxDBCalcEdit=combobox",
    "TcxDBBlobEdit=combobox", "TcxDBPopupEdit=combobox", "TcxDBFontNameComboBox=combobox",
    "TcxDBShellComboBox=combobox", "TRxLookupEdit=combobox", "TRxDBLookupCombo=combobox", "TRzGroup=panel",
    "TRzButton=button", "TRzBitbtn=bitbtn", "TRzMenuButton=menubtn", "TRzCheckGroup=CheckGroup",
    "TRzRadioGroup=Radiogroup", "TRzButtonEdit=Edit", "TRzDBRadioGroup=Radiogroup", "TRzDBRadioButton=Radiobutton",
    "TRzDateTimeEdit=combobox", "TRzColorEdit=combobox", "TRzDateTimePicker=combobox", "TRzDBDateTimeEdit=combobox",
    "TRzDbColorEdit=combobox", "TRzDBDateTimePicker=combobox", "TLMDButton=bitbtn", "TLMDGroupBox=Groupbox",
    "TDBCheckboxEh=Checkbox", "TDBCheckboxEh=Checkbox", "TLMDCHECKBOX=Checkbox", "TLMDDBCHECKBOX=Checkbox",
    "TLMDRadiobutton=Radiobutton", "TLMDCalculator=panel", "TLMDGROUPBOX=Panel", "TLMDSIMPLEPANEL=Panel",
    "TLMDDBCalendar=Panel", "TLMDButtonPanel=Panel", "TLMDLMDCalculator=Panel", "TLMDHeaderPanel=Panel",
    "TLMDTechnicalLine=Panel", "TLMDLMDClock=Panel", "TLMDTrackbar=panel", "TLMDListCombobox=combobox",
    "TLMDCheckListCombobox=combobox", "TLMDHeaderListCombobox=combobox", "TLMDImageCombobox=combobox",
    "TLMDColorCombobox=combobox", "TLMDFontCombobox=combobox", "TLMDFontSizeCombobox=combobox",
    "TLMDFontSizeCombobox=combobox", "TLMDPrinterCombobox=combobox", "TLMDDriveCombobox=combobox",
    "TLMDCalculatorComboBox=combobox", "TLMDTrackBarComboBox=combobox", "TLMDCalendarComboBox=combobox",
    "TLMDTreeComboBox=combobox", "TLMDRADIOGROUP=radiogroup", "TLMDCheckGroup=CheckGroup",
    "TLMDDBRADIOGROUP=radiogroup", "TLMDDBCheckGroup=CheckGroup", "TLMDCalculatorEdit=edit", "TLMDEDIT=Edit",
    "TLMDMASKEDIT=Edit", "TLMDBROWSEEDIT=Edit", "TLMDEXTSPINEDIT=Edit", "TLMDCALENDAREDIT=Edit",
    "TLMDFILEOPENEDIT=Edit", "TLMDFILESAVEEDIT=Edit", "TLMDCOLOREDIT=Edit", "TLMDDBEDIT=Edit", "TLMDDBMASKEDIT=Edit",
    "TLMDDBEXTSPINEDIT=Edit", "TLMDDBSPINEDIT=Edit", "TLMDDBEDITDBLookup=Edit", "TLMDEDITDBLookup=Edit",
    "TDBLookupCombobox=Combobox", "TWWDBCombobox=Combobox", "TWWDBLookupCombo=Combobox", "TWWDBCombobox=Combobox",
    "TWWKeyCombo=Combobox", "TWWTempKeyCombo=combobox", "TWWDBDateTimePicker=Combobox", "TWWRADIOGROUP=radiogroup",
    "TWWDBEDIT=Edit", "TcxButton=bitbtn", "TcxDBRadioGroup=radiogroup", "TcxRadioGroup=radiogroup",
    "TcxGroupbox=groupbox", "TOVCPICTUREFIELD=Edit", "TOVCDBPICTUREFIELD=Edit", "TOVCSLIDEREDIT=Edit",
    "TOVCDBSLIDEREDIT=Edit", "TOVCSIMPLEFIELD=Edit", "TOVCDBSIMPLEFIELD=Edit", "TO32DBFLEXEDIT=Edit",
    "TOVCNUMERICFIELD=Edit", "TOVCDBNUMERICFIELD=Edit",
};

// When SkinBit gives a single-bit mask, shifting the last flag's bit left and subtracting one sets
// that bit and every bit below it. xcReportForms is the last of the 22 names registered for
// SkinControls.
constexpr TSkinControlTypes AllControls = (SkinBit(xcReportForms) << 1) - 1;

// A zero size makes Empty() true, and the readers and composers take that to mean "no picture".
void ClearBitmap(TBitmap* bitmap) { bitmap->SetSize(0, 0); }

// Loads a BMP from the entry; a damaged picture gives an empty bitmap.
void LoadBitmapFrom(TBitmap* bitmap, TMemoryStream* stream) {
    // A picture that cannot be decoded throws, and the catch leaves the bitmap empty, so the
    // element simply has no picture.
    try {
        // The span covers the stream's whole buffer, so the stream's current position does not
        // matter here.
        bitmap->LoadFromData(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(stream->Memory()),
                                                           static_cast<std::size_t>(stream->Size())));
        // Pictures are forced to 24 bits so that the later BitBlt copies, GetPixel reads and
        // magenta replacement all work on one format.
        if (bitmap->PixelFormat() != pf24bit) bitmap->SetPixelFormat(pf24bit);
    } catch (const Exception&) {
        ClearBitmap(bitmap);
    }
}

// The destination always ends up 24-bit and the same size as the source. An empty source still
// resizes the destination, to its own zero width or height.
void CopyPicture(TBitmap* from, TBitmap* to) {
    to->SetPixelFormat(pf24bit);
    to->SetSize(from->Width(), from->Height());
    // GdiFlush makes the copy complete before any later pixel read or copy from the destination.
    if (!from->Empty()) BitBlt(to->Canvas()->Handle(), 0, 0, from->Width(), from->Height(), from->Canvas()->Handle(), 0, 0, SRCCOPY);
    GdiFlush();
}

void FillBitmap(TBitmap* bitmap, TColor colour) {
    RECT r{0, 0, bitmap->Width(), bitmap->Height()};
    // The brush is created for this one fill and deleted straight away, so no GDI object outlives
    // the call.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(colour)));
    FillRect(bitmap->Canvas()->Handle(), &r, brush);
    DeleteObject(brush);
    GdiFlush();
}

}  // namespace

// ---- Elements ----

TDataSkinObject::TDataSkinObject(const String& name) : Image(new TBitmap), Name(name) {}
// Each element owns its bitmaps and deletes them itself; border and button elements add their
// extra pictures in the same way.
TDataSkinObject::~TDataSkinObject() { delete Image; }
TDataSkinBorder::TDataSkinBorder(const String& name) : TDataSkinObject(name), Image2(new TBitmap) {}
TDataSkinBorder::~TDataSkinBorder() { delete Image2; }
TDataSkinButton::TDataSkinButton(const String& name)
    : TDataSkinObject(name), CheckImage(new TBitmap), RadioImage(new TBitmap) {}
TDataSkinButton::~TDataSkinButton() {
    delete CheckImage;
    delete RadioImage;
}

// ---- The component ----

TSkinData::TSkinData(TComponent* owner)
    : TComponent(owner),
      SkinControls(AllControls & ~SkinBit(xcMenuItem) & ~SkinBit(xcReportForms)),
      Options(SkinBit(xoPreview) | SkinBit(xoToolbarBK)),
      WindowText(clWindowText), TitleTextActive(clCaptionText), TitleTextNoActive(clInactiveCaptionText),
      ButtonFace(clBtnFace), ButtonText(clBtnText), ButtonHilight(clBtnHighlight), Buttonlight(clBtnHighlight),
      ButtonShadow(clBtnShadow), ButtonDkShadow(cl3DDkShadow), HilightText(clHighlightText), Hilight(clHighlight),
      Menubar(clBtnFace), MenuBarText(clMenuText), MenuText(clMenuText), Menu(clMenu), FrameColour(clBtnFace),
      Scrollbar(clScrollBar), AppIcon(new TBitmap), MenuGlyphs(nullptr), skin3rd_(new TStringList),
      skinData_(new TMemoryStream) {
    // Until a skin sets them, the ten custom colours are white, the same default ReadColours uses.
    // By default SkinControls has every flag except xcMenuItem and xcReportForms.
    for (TColor& c : CustomColours) c = 0xFFFFFF;
    // Every component starts with the full default class map as its Skin3rd list, before any
    // stored list replaces it through SetSkin3rd.
    for (const char* row : defaultClassMap) skin3rd_->Add(row);
    // Buttons, the four Frames and Title always exist. The other elements are TSkinElement
    // pointers that ReadElements leaves null when the skin lacks their section.
    Buttons = std::make_unique<TDataSkinButton>("Buttons");
    const char* frameNames[] = {"Left", "Right", "Top", "Bottom"};
    // The frames are indexed 0 Left, 1 Right, 2 Top and 3 Bottom; SetFrameColourAndFaceBrush
    // relies on index 2 being Top.
    for (int i = 0; i < 4; ++i) Frames[i] = std::make_unique<TDataSkinBorder>(frameNames[i]);
    Title = std::make_unique<TDataSkinTitle>("Title");
    MenuGlyphs = new TImageList(nullptr);
    LoadMenuGlyphs(MenuGlyphs);
    // The default handler shows messages with ShowMessage. It is installed only if no handler
    // exists yet, so a handler set earlier is kept.
    if (!SkinMessageHandlerSet()) SetSkinMessageHandler([](const String& text) { ShowMessage(text); });
}

TSkinData::~TSkinData() {
    // The skinners of this skin give their windows back; the last component ends the manager.
    if (TSkinManage* manager = SkinManager()) {
        // The component leaves the manager's list first, so the count tested next no longer
        // includes it.
        manager->UnregisterSkinData(this);
        if (manager->SkinDataCount() == 0) FreeSkinManager();
    }
    MenuGlyphs->Free();
    delete skin3rd_;
    delete skinData_;
    delete AppIcon;
    // FaceBrush exists only after a skin has been read, hence the test.
    if (FaceBrush) DeleteObject(FaceBrush);
}

void TSkinData::DefineProperties(TFiler* filer) {
    inherited::DefineProperties(filer);
    filer->DefineBinaryProperty(
        "SkinStream",
        [this](TStream* stream) {
            // The reader always starts at position 0 of the stored property and reads a four-byte
            // count. A short header, a zero count or a negative count leaves skinData_ as it was.
            std::int32_t n = 0;
            stream->SetPosition(0);
            if (stream->Read(&n, 4) != 4 || n <= 0) return;
            // A count beyond the bytes present is a damaged value: keep what is there.
            const std::int64_t present = std::min<std::int64_t>(n, stream->Size() - 4);
            skinData_->Clear();
            skinData_->CopyFrom(stream, present);
            // At design time the bytes are only kept; they are parsed at run time only.
            if ((ComponentState() & csDesigning) == 0) LoadSkinData();
        },
        [this](TStream* stream) {
            // The writer mirrors the reader: a four-byte count, then the bytes from the start of
            // skinData_, and nothing more when the count is 0.
            const auto n = static_cast<std::int32_t>(skinData_->Size());
            stream->WriteBuffer(&n, 4);
            if (n > 0) {
                skinData_->SetPosition(0);
                stream->CopyFrom(skinData_, n);
            }
        },
        true);
}

void TSkinData::SetSkin3rd(const std::vector<String>& lines) {
    // Clear and Add run inside one BeginUpdate/EndUpdate pair, so the list is rebuilt as a single
    // change.
    skin3rd_->BeginUpdate();
    skin3rd_->Clear();
    for (const String& line : lines) skin3rd_->Add(line);
    skin3rd_->EndUpdate();
}

std::vector<String> TSkinData::Skin3rdLines() const {
    std::vector<String> lines;
    for (int i = 0; i < skin3rd_->Count(); ++i) lines.push_back(skin3rd_->Get(i));
    return lines;
}

String TSkinData::SkinStore() const {
    // "(Good)" appears only at design time with stored bytes; at run time the text is always
    // "(none)".
    if ((ComponentState() & csDesigning) != 0) return skinData_->Size() > 0 ? "(Good)" : "(none)";
    return "(none)";
}

void TSkinData::ChangeSkinFile(const String& value) {
    skinFile_ = value;
    // At design time the name is only recorded and the skin marked empty; naming a file drops any
    // stored bytes instead of reading the file.
    if ((ComponentState() & csDesigning) != 0) {
        skinEmpty_ = true;
        if (!value.empty() && skinData_->Size() > 0) skinData_->Clear();
        return;
    }
    // A skin that cannot be taken leaves the one in use as it is, and the message says why.
    const bool reading = (ComponentState() & (csLoading | csReading)) != 0;
    auto refuse = [reading](const String& why) {
        if (!reading) ShowSkinMessage(why + SkinKeptMessage);
    };
    if (value.empty()) return refuse(SkinFileUnnamedMessage);
    if (!FileExists(value)) return refuse("找不到皮肤文件“" + value + "”。");
    // The file is read into its own stream first, so a missing or unreadable file never touches
    // skinData_.
    std::unique_ptr<TMemoryStream> fresh(new TMemoryStream);
    try {
        fresh->LoadFromFile(value);
    } catch (const Exception& e) {
        return refuse("无法读取皮肤文件“" + value + "”：" + e.Message);
    }
    // This copy of the skin in use is what a refused file is rolled back to.
    std::unique_ptr<TMemoryStream> previous(new TMemoryStream);
    skinData_->SetPosition(0);
    previous->LoadFromStream(skinData_);
    const bool previousEmpty = skinEmpty_;
    const bool reported = damageReported_;
    // damageReported_ is cleared so that, after LoadSkinData, it shows whether the reader reported
    // a reason for this file alone. The old value is merged back afterwards.
    damageReported_ = false;
    skinData_->LoadFromStream(fresh.get());
    bool taken = false;
    // A standard exception thrown while reading counts the same as a refusal: taken stays false.
    try {
        taken = LoadSkinData();
    } catch (const std::exception&) {
    }
    const bool readerSaidWhy = damageReported_;
    damageReported_ = reported || readerSaidWhy;
    if (!taken) {
        // A skin refused half-way may have replaced some of the old one's pictures and buttons:
        // the old one is read again and its windows take its buttons anew.
        skinData_->LoadFromStream(previous.get());
        // LoadSkinData first marks the skin empty, so the old bytes are read again only when there
        // was an old skin. previousEmpty then restores the flag either way.
        if (!previousEmpty) LoadSkinData();
        skinEmpty_ = previousEmpty;
        ApplyNewSkin();
        // The generic "not a usable skin" message is shown only when the reader has not already
        // reported its own reason.
        if (!readerSaidWhy) refuse("皮肤文件“" + value + "”不是可用的皮肤。");
        return;
    }
    // Every window skinned with this component takes the new skin's caption buttons at once: the
    // old ones went with the old skin.
    ApplyNewSkin();
}

void TSkinData::ApplyNewSkin() {
    // Nothing is applied while designing or while the form is being read; Loaded and
    // StartSkinManager take over then.
    if ((ComponentState() & (csDesigning | csLoading | csReading)) != 0) return;
    if (!SkinManager()) StartSkinManager();
    TSkinManage* manager = SkinManager();
    // If the manager still does not exist after the start attempt (StartSkinManager returns early
    // when the engine is disabled), there is nothing to apply.
    if (!manager) return;
    // The skinned windows of this skin take the new skin's caption buttons at once; for the main
    // skin a refresh then fits their frames to it (a form's, a dialog's or a module's own skin posts
    // nothing, as when switched).
    manager->ReloadSkin(this);
    if (SkinFormtype != sfMainform) return;
    manager->RequestingData = this;
    // The refresh is posted only to a running manager; otherwise the reload alone has taken
    // effect.
    if (manager->State == TSkinManage::msRunning) manager->PostAction(TSkinManage::saRefresh, 250);
}

void TSkinData::SetActive(bool value) {
    if (value == active_) return;
    // The flag is stored first, so a value set during loading is what Loaded and StartSkinManager
    // later act on.
    active_ = value;
    // While the form is read, at design time, and until the skin manager exists, the flag is all.
    if ((ComponentState() & (csLoading | csReading | csDesigning)) != 0) return;
    TSkinManage* manager = SkinManager();
    // Turning on a skin that holds no data changes only the flag.
    if (!manager || (value && skinEmpty_)) return;
    // A dialog's or another module's skin follows the windows it is asked for; it posts nothing.
    if (SkinFormtype == sfDialog || SkinFormtype == sfDLL) return;
    manager->RequestingData = this;
    // The first activation moves the manager from not activated to running, so the action posted
    // next is carried out.
    if (manager->State == TSkinManage::msNotActivated) manager->State = TSkinManage::msRunning;
    // The delay of 250 is the same one used by every other post in this file.
    manager->PostAction(value ? TSkinManage::saSkin : TSkinManage::saUnskin, 250);
}

void TSkinData::Loaded() {
    inherited::Loaded();
    if ((ComponentState() & csDesigning) != 0) return;
    // Scrollbar skinning is dropped when HasScrollBarInfo reports false.
    if (!HasScrollBarInfo()) SkinControls &= ~SkinBit(xcScrollbar);
    BuildCaptionFont();
    // Skins that are not for the main form skip the main-form setup below: the damage message, the
    // menu flags and the application icon.
    if (SkinFormtype != sfMainform) {
        StartSkinManager();
        return;
    }
    // A skin requested active but with nothing readable is switched off. The damage message is
    // shown only if bytes were stored and no reason has been shown yet.
    if (active_ && skinEmpty_) {
        active_ = false;
        // A stored skin that could not be read: say why, once; the program runs unskinned.
        if (skinData_->Size() > 0 && !damageReported_) {
            damageReported_ = true;
            ShowSkinMessage(SkinDamagedMessage);
        }
    }
    // Main-menu skinning and menu-item skinning exclude each other: with xcMainMenu set, menu
    // items are not skinned; without it, the system menu is not skinned.
    if ((SkinControls & SkinBit(xcMainMenu)) != 0) SkinControls &= ~SkinBit(xcMenuItem);
    else SkinControls &= ~SkinBit(xcSystemMenu);
    BuildAppIcon();
    StartSkinManager();
}

void TSkinData::StartSkinManager() {
    if (!SkinEngineEnabled()) return;
    TSkinManage* manager = EnsureSkinManager();
    manager->RegisterSkinData(this);
    if (SkinFormtype != sfMainform) {
        // A form's, a dialog's or a module's own skin: the manager is on, and the owner form is
        // skinned now when it can be.
        manager->Active = true;
        // The owner form is skinned at once only when the owner is a form, the skin is active and
        // a skin has been read.
        if (auto* owner = dynamic_cast<TForm*>(Owner()); owner && active_ && !skinEmpty_) manager->SkinForm(owner);
        return;
    }
    // Only the main skin installs the manager's hook, and it posts a skin action only when it is
    // active.
    manager->InstallHook();
    if (!active_) return;
    manager->RequestingData = this;
    manager->PostAction(TSkinManage::saSkin, 250);
}

void TSkinData::FormSkinQuery(HWND window, const String& className, bool& doSkin) {
    // AskedWindow is recorded before the handler runs, so OnFormSkin can look at the window being
    // asked about.
    AskedWindow = window;
    // An OnFormSkin handler replaces the built-in rules below entirely.
    if (OnFormSkin) {
        OnFormSkin(this, className, doSkin);
        return;
    }
    if (className == "SysMonthCal32") doSkin = false;
    // With xcReportForms set, windows whose class name starts with "Tfr" are not skinned.
    if ((SkinControls & SkinBit(xcReportForms)) != 0 && className.rfind("Tfr", 0) == 0) doSkin = false;
}

void TSkinData::SkinChanged() {
    if (OnSkinChanged) OnSkinChanged(this);
}

TColor TSkinData::ParseColour(const String& text, TColor defaultValue) {
    // The text is trimmed first, so an empty or all-blank value returns defaultValue. Any run of
    // non-digits separates the numbers, and at most three are taken.
    const String t = Trim(text);
    if (t.empty()) return defaultValue;
    int numbers[3] = {0, 0, 0};
    int taken = 0;
    std::size_t p = 0;
    while (p < t.size() && taken < 3) {
        if (!std::isdigit(static_cast<unsigned char>(t[p]))) {
            ++p;
            continue;
        }
        unsigned value = 0;
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) value = value * 10 + static_cast<unsigned>(t[p++] - '0');
        // A number followed by more text is stored at once. A number that ends the text is stored
        // only as the third one, so "1,2" gives red 1 and green 0.
        if (p < t.size()) numbers[taken++] = static_cast<int>(value & 0xFF);
        else if (taken == 2) numbers[taken++] = static_cast<int>(value & 0xFF);
    }
    // Each part keeps its low 8 bits and the parts are packed as r | g<<8 | b<<16. For example,
    // "255,128,0" gives 0x0080FF, and "300,0,0" gives red 44 because 300 & 0xFF = 44.
    return static_cast<TColor>(numbers[0] | numbers[1] << 8 | numbers[2] << 16);
}

// ---- Loading ----

bool TSkinData::LoadSkinData() {
    // The skin counts as empty from the start; only a finished ReadSkinIni clears this flag, so
    // every early return leaves the component marked empty.
    skinEmpty_ = true;
    if ((ComponentState() & csDesigning) != 0) return false;
    std::unique_ptr<TSkinReader> reader(new TSkinReader);
    std::unique_ptr<TMemoryStream> entry(new TMemoryStream);
    if (!reader->LoadSkin(skinData_)) {
        // A reader that failed on an older version has already shown its reason, and the flag
        // keeps ChangeSkinFile and Loaded from showing another.
        if (reader->OlderVersion) damageReported_ = true;  // the reader has said why
        return false;
    }
    std::unique_ptr<TQuickIni> ini(new TQuickIni);
    String iniName;
    reader->FindEntry(".ini", entry.get(), iniName);
    entry->SetPosition(0);
    ini->LoadFromStream(entry.get());
    // These raw pointers borrow the objects owned by the unique_ptrs here. They are cleared on
    // both the normal and the exception path, so none of them points at freed objects after the
    // call.
    skinReader_ = reader.get();
    entryStream_ = entry.get();
    skinIni_ = ini.get();
    try {
        ReadSkinIni();
    } catch (...) {
        skinReader_ = nullptr;
        entryStream_ = nullptr;
        skinIni_ = nullptr;
        // The exception is passed on after the cleanup; ChangeSkinFile catches standard exceptions
        // and treats them as a refusal.
        throw;
    }
    skinReader_ = nullptr;
    entryStream_ = nullptr;
    skinIni_ = nullptr;
    return true;
}

int TSkinData::Int(const String& section, const String& key, int defaultValue) const {
    // Int, Str and ColourValue read through skinIni_, so they can be called only while
    // LoadSkinData has it set.
    return skinIni_->ReadInteger(section, key, defaultValue);
}

String TSkinData::Str(const String& section, const String& key) const { return skinIni_->ReadString(section, key, ""); }

TColor TSkinData::ColourValue(const String& section, const String& key, TColor defaultValue) const {
    // Colours are written as an integer (0x hexadecimal allowed) or as "r,g,b".
    const String text = Str(section, key);
    // Text containing a comma or a space is parsed as "r,g,b" parts; anything else goes through
    // ReadInteger with the same default.
    if (text.find_first_of(", ") != String::npos) return ParseColour(text, defaultValue);
    return Int(section, key, defaultValue);
}

void TSkinData::LoadBitmap(TBitmap* bitmap, const String& value) {
    // Only the file-name part of the value is used. It must end in exactly ".bmp", in lower case,
    // or the bitmap is cleared; for example, "skins\\top.bmp" becomes the entry "top.bmp".
    const String name = ExtractFileName(value);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) {
        ClearBitmap(bitmap);
        return;
    }
    // Every picture is read into the one shared entryStream_, so each load replaces the bytes of
    // the previous entry.
    skinReader_->GetEntry(name, entryStream_);
    if (entryStream_->Size() > 0) LoadBitmapFrom(bitmap, entryStream_);
    else ClearBitmap(bitmap);
}

void TSkinData::ReadCommon(TDataSkinObject* e, const String& section, bool withFrame, int tileMax) {
    e->Style = Int(section, "Style", 0);
    e->LeftWidth = Int(section, "LeftWidth", 0);
    e->RightWidth = Int(section, "RightWidth", 0);
    e->TopHeight = Int(section, "TopHeight", 0);
    e->BottomHeight = Int(section, "BottomHeight", 0);
    if (withFrame) e->FrameCount = Int(section, "Frame", 0);
    e->Trans = Int(section, "Trans", 0);
    e->Tile = Int(section, "Tile", 0);
    // Tile values above 1 become tileMax. Every caller in this file passes 0, so a Tile of 2 ends
    // up as 0.
    if (e->Tile > 1) e->Tile = tileMax;
    // A colour of -1 means the key was absent. The second colours fall back to ButtonText, which
    // ReadColours has already read from this skin.
    e->NormalColour = Int(section, "NormalColour", -1);
    e->MouseOverColour = Int(section, "MouseOverColour", -1);
    e->PressedColour = Int(section, "PressedColour", -1);
    e->NormalColour2 = ParseColour(Str(section, "NormalColour2"), ButtonText);
    e->MouseOverColour2 = ParseColour(Str(section, "MouseOverColour2"), ButtonText);
    e->PressedColour2 = ParseColour(Str(section, "PressedColour2"), ButtonText);
}

TSkinElement TSkinData::ReadGeneric(const String& section) {
    const String image = Str(section, "Image");
    // A section without an Image key gives a null element; callers test the pointer before using
    // it.
    if (image.empty()) return nullptr;
    auto e = std::make_unique<TDataSkinObject>(section);
    ReadCommon(e.get(), section, true, 0);
    LoadBitmap(e->Image, image);
    return e;
}

TSkinElement TSkinData::ResourceElement(const String& section, const String& resource) {
    auto e = std::make_unique<TDataSkinObject>(section);
    try {
        e->Image->LoadFromResourceName(GetModuleHandleW(nullptr), resource);
    } catch (const Exception&) {
        return nullptr;  // a program without the engine's bitmaps has no such element
    }
    // A built-in fallback element always has 3-pixel margins on every side, no tiling and a single
    // frame.
    e->LeftWidth = e->RightWidth = e->TopHeight = e->BottomHeight = 3;
    e->Tile = 0;
    e->FrameCount = 1;
    return e;
}

void LoadMenuGlyphs(TCustomImageList* list) {
    // The list's cells are 16x16. If the resource is missing, the list stays empty with that cell
    // size.
    list->SetWidth(16);
    list->SetHeight(16);
    TBitmap strip;
    try {
        strip.LoadFromResourceName(GetModuleHandleW(nullptr), "LUMORAMENU");
    } catch (const Exception&) {
        return;  // the list stays empty
    }
    // White in the strip becomes the transparent mask colour.
    list->AddMasked(&strip, static_cast<TColor>(0xFFFFFF));
}

TSkinElement TSkinData::ReadBorder(const String& section, const String& extraKey) {
    const String image = Str(section, "Image");
    if (image.empty()) return nullptr;
    auto e = std::make_unique<TDataSkinBorder>(section);
    ReadCommon(e.get(), section, false, 0);
    LoadBitmap(e->Image, image);
    // extraKey names an optional second picture loaded into Image2. ReadElements passes "****" for
    // ComboButton and fills its Image2 itself.
    const String second = Str(section, extraKey);
    if (!second.empty()) LoadBitmap(e->Image2, second);
    return e;
}

TSkinElement TSkinData::ReadBitmapElement(const String& section) {
    // These elements take their picture from the "Bitmap" key. They read no colours and no frame
    // count; Tile is capped at 1.
    const String image = Str(section, "Bitmap");
    if (image.empty()) return nullptr;
    auto e = std::make_unique<TDataSkinBorder>(section);
    e->Style = Int(section, "Style", 0);
    e->LeftWidth = Int(section, "LeftWidth", 0);
    e->RightWidth = Int(section, "RightWidth", 0);
    e->TopHeight = Int(section, "TopHeight", 0);
    e->BottomHeight = Int(section, "BottomHeight", 0);
    e->Trans = Int(section, "Trans", 0);
    e->Tile = Int(section, "Tile", 0);
    if (e->Tile > 1) e->Tile = 1;
    LoadBitmap(e->Image, image);
    return e;
}

TSkinElement TSkinData::ReadBoxLabel(const String& section) {
    const String image = Str(section, "Image");
    if (image.empty()) return nullptr;
    auto e = std::make_unique<TDataSkinBoxLabel>(section);
    ReadCommon(e.get(), section, false, 0);
    // Beyond the common keys, a box label adds the background alignment and its left and right
    // shifts.
    e->BackgroundAlignment = Int(section, "BackgroundAlignment", 0);
    e->BackgroundLeftShift = Int(section, "BackgroundLeftShift", 0);
    e->BackgroundRightShift = Int(section, "BackgroundRightShift", 0);
    LoadBitmap(e->Image, image);
    return e;
}

TSkinElement TSkinData::ReadMenuBar(const String& section) {
    // The menu bar's keys live in the section passed in, which is Personality. TileLeftMenu and
    // TileRightMenu are kept in the width fields, and each of the three keys defaults to 1.
    const String image = Str(section, "menuBar");
    if (image.empty()) return nullptr;
    auto e = std::make_unique<TDataSkinObject>("MenuBar");
    e->Tile = Int(section, "TileMenu", 1);
    if (e->Tile > 1) e->Tile = 1;
    e->LeftWidth = Int(section, "TileLeftMenu", 1);
    e->RightWidth = Int(section, "TileRightMenu", 1);
    LoadBitmap(e->Image, image);
    return e;
}

void TSkinData::ReadColours() {
    const String s = "Colours";
    WindowText = ColourValue(s, "WindowText", clWindowText);
    ButtonFace = ColourValue(s, "ButtonFace", clBtnFace);
    Scrollbar = ColourValue(s, "Scrollbar", clScrollBar);
    HilightText = ColourValue(s, "HilightText", clHighlightText);
    Hilight = ColourValue(s, "Hilight", clHighlight);
    // Order matters here: the menu bar defaults to the ButtonFace just read. ButtonText must also
    // be read before ReadButtons and ReadElements use it as a default.
    Menubar = ColourValue(s, "Menubar", ButtonFace);
    Menu = ColourValue(s, "Menu", clMenu);
    MenuText = ColourValue(s, "MenuText", clMenuText);
    ButtonText = ColourValue(s, "ButtonText", clBtnText);
    ButtonHilight = ColourValue(s, "ButtonHilight", clBtnHighlight);
    Buttonlight = ColourValue(s, "Buttonlight", clBtnHighlight);
    ButtonShadow = ColourValue(s, "ButtonShadow", clBtnShadow);
    ButtonDkShadow = ColourValue(s, "ButtonDkShadow", cl3DDkShadow);
    MenuBarText = ColourValue(s, "MenuBarText", clMenuText);
    TitleTextActive = ColourValue(s, "TitleTextActive", clCaptionText);
    TitleTextNoActive = ColourValue(s, "TitleTextNoActive", clInactiveCaptionText);
    ColourSections.clear();
    // Every section whose name starts with "COLOUR", in any case, except the "Colours" section
    // itself, adds the "color" value to ColourSections in section order.
    for (int i = 0; i < sectionNames_->Count(); ++i) {
        const String name = sectionNames_->Get(i);
        const String upper = UpperCase(name);
        if (upper.rfind("COLOUR", 0) == 0 && upper != "COLOURS") ColourSections.push_back(ColourValue(name, "color", clWindowText));
    }
    // Custom colours come from the keys Color0 to Color9 of the Customcolors section, white when
    // absent.
    for (int i = 0; i < 10; ++i) CustomColours[i] = ColourValue("Customcolors", "Color" + std::to_string(i), 0xFFFFFF);
}

void TSkinData::ReadSysButtons() {
    SysButtons.clear();
    for (int i = 0; i < sectionNames_->Count(); ++i) {
        const String section = sectionNames_->Get(i);
        const String upper = UpperCase(section);
        // Caption buttons are the sections whose name starts with "BUTTON", in any case, except
        // the plain button, check and radio sections.
        if (upper.rfind("BUTTON", 0) != 0 || upper == "BUTTON" || upper == "BUTTONS" || upper == "BUTTON.RADIO" ||
            upper == "BUTTON.CHECKBOX")
            continue;
        const int action = Int(section, "Action", 0);
        // A button with Action -1 is kept only when its Visibility is given as 0.
        if (action == -1 && Int(section, "Visibility", -1) != 0) continue;
        auto b = std::make_unique<TDataSkinSysButton>(upper);
        b->Action = action;
        b->Align = Int(section, "Align", 0);
        b->Xcoord = Int(section, "Xcoord", 0);
        b->Ycoord = Int(section, "Ycoord", 0);
        b->Visibility = Int(section, "Visibility", 0);
        b->Visibility1 = Int(section, "Visibility1", action == -1 ? -1 : 0);
        b->CombineOp = Int(section, "CombineOp", -1);
        b->FrameCount = Int(section, "frame", 0);
        LoadBitmap(b->Image, Str(section, "ButtonImage"));
        // Without a frame count, the picture's shape decides it. A width-to-height ratio of 3.8 or
        // less gives 3 frames, otherwise 6; for example, 57x19 gives 3 and 114x19 gives 6.
        // Negative actions always get 6, and actions 3 and 11 lose their picture.
        if (b->FrameCount == 0) {
            b->FrameCount = 6;
            if (!b->Image->Empty()) {
                b->FrameCount = static_cast<double>(b->Image->Width()) / b->Image->Height() <= 3.8 ? 3 : 6;
                if (b->Action < 0) b->FrameCount = 6;
            }
            if (b->Action == 3 || b->Action == 11) ClearBitmap(b->Image);
        }
        SysButtons.push_back(std::move(b));
    }
    // The buttons of a maximised child window, cut from MDICONTROLS when the skin has it.
    TBitmap strip;
    LoadBitmap(&strip, Str("MDICONTROLS", "Image"));
    // The MDICONTROLS strip is taken as 12 cells, and each of the three buttons gets 4 of them.
    // For example, with a width of 192, a = 16, so button i copies 64 pixels from x = 64*i and
    // sits at Xcoord 60, 40 or 20.
    const int a = strip.Width() / 12;
    for (int i = 0; i < 3; ++i) {
        auto b = std::make_unique<TDataSkinSysButton>("MDICONTROLS");
        b->Action = 7 + i;
        b->Align = b->Visibility = b->Visibility1 = 100;
        b->FrameCount = 4;
        // Without the section, a is 0; the three buttons are still added, with empty pictures and
        // no coordinates.
        if (a > 0) {
            b->Image->SetPixelFormat(pf24bit);
            b->Image->SetSize(4 * a, strip.Height());
            BitBlt(b->Image->Canvas()->Handle(), 0, 0, 4 * a, strip.Height(), strip.Canvas()->Handle(), 4 * a * i, 0, SRCCOPY);
            GdiFlush();
            b->Xcoord = (a + 4) * (3 - i);
        }
        SysButtons.push_back(std::move(b));
    }
}

void TSkinData::ReadSkinIni() {
    std::unique_ptr<TStringList> names(new TStringList);
    // sectionNames_ borrows this list while the readers below run; they use it to find the colour
    // and caption-button sections.
    skinIni_->ReadSections(names.get());
    sectionNames_ = names.get();
    // The readers run in a fixed order. Colours come before the buttons and elements that default
    // to ButtonText. SetFrameCounts runs before the composers, which cut pictures by those counts.
    SkinName = Str("TitlebarSkin", "SkinName");
    ReadFrames();
    ReadColours();
    ReadSysButtons();
    ReadButtons();
    ReadTitle();
    ReadElements();
    SetFrameCounts();
    ComposeComboPicture();
    ComposeComboArrow();
    ComposeToolbarGradient();
    SetFrameColourAndFaceBrush();
    sectionNames_ = nullptr;
    // The skin counts as loaded only once every step has finished.
    skinEmpty_ = false;
}

// The four sides of the window frame (Personality).
void TSkinData::ReadFrames() {
    const String p = "Personality";
    for (auto& frame : Frames) {
        TDataSkinBorder* f = frame.get();
        const String& n = f->Name;
        // The side frames take the TopHeight and BotHeight keys as their top and bottom heights.
        // The top and bottom frames keep the same keys in their left and right widths; for
        // example, TopTopHeight sets Top's LeftWidth.
        if (n == "Left" || n == "Right") {
            f->TopHeight = Int(p, n + "TopHeight", 0);
            f->BottomHeight = Int(p, n + "BotHeight", 0);
            f->LeftWidth = f->RightWidth = 0;
        } else {
            f->LeftWidth = Int(p, n + "TopHeight", 0);
            f->RightWidth = Int(p, n + "BotHeight", 0);
            f->TopHeight = f->BottomHeight = 0;
        }
        // Each side's picture, frame count, stretch and transparency come from Personality keys
        // prefixed with the side's name. The frame count defaults to 1 and the stretch value is
        // capped at 1.
        f->FrameCount = Int(p, n + "Frame", 1);
        f->Tile = Int(p, n + "Stretch", 1);
        if (f->Tile > 1) f->Tile = 1;
        f->Trans = Int(p, n + "Trans", 1);
        LoadBitmap(f->Image, Str(p, n));
    }
}

// The push-button element and the check and radio strips (Buttons).
void TSkinData::ReadButtons() {
    TDataSkinButton* b = Buttons.get();
    const String bs = "Buttons";
    b->LeftWidth = Int(bs, "LeftWidth", 0);
    b->RightWidth = Int(bs, "RightWidth", 0);
    b->TopHeight = Int(bs, "TopHeight", 0);
    b->BottomHeight = Int(bs, "BottomHeight", 0);
    b->Trans = Int(bs, "Trans", 0);
    b->Tile = Int(bs, "Tile", 0);
    // A Tile value above 1 falls back to 0 here.
    if (b->Tile > 1) b->Tile = 0;
    LoadBitmap(b->Image, Str(bs, "Bitmap"));
    LoadBitmap(b->CheckImage, Str(bs, "CheckButton"));
    LoadBitmap(b->RadioImage, Str(bs, "RadioButton"));
    b->NormalColour = Int(bs, "NormalColour", -1);
    b->MouseOverColour = Int(bs, "MouseOverColour", -1);
    b->PressedColour = Int(bs, "PressedColour", -1);
    b->RadioFrames = Int(bs, "RadioButtonFrame", 0);
    b->CheckFrames = Int(bs, "CheckButtonFrame", 0);
    // The Given flags record whether each second colour was written at all, since ParseColour's
    // fallback alone cannot tell an absent value from one that equals ButtonText.
    b->NormalColour2Given = !Str(bs, "NormalColour2").empty();
    b->MouseOverColour2Given = !Str(bs, "MouseOverColour2").empty();
    b->PressedColour2Given = !Str(bs, "PressedColour2").empty();
    b->NormalColour2 = ParseColour(Str(bs, "NormalColour2"), ButtonText);
    b->MouseOverColour2 = ParseColour(Str(bs, "MouseOverColour2"), ButtonText);
    b->PressedColour2 = ParseColour(Str(bs, "PressedColour2"), ButtonText);
}

// The caption's title: its background picture, its place and its colours (Personality, Fonts).
void TSkinData::ReadTitle() {
    const String p = "Personality";
    TDataSkinTitle* t = Title.get();
    LoadBitmap(t->Image, Str(p, "TextBack"));
    // The title reuses the margin fields: LeftWidth holds the text shift, TopHeight the vertical
    // shift and RightWidth the right clip.
    t->LeftWidth = Int(p, "TextShift", 0);
    t->TopHeight = Int(p, "TextShiftVert", 0);
    t->RightWidth = Int(p, "TextRightClip", 0);
    t->BottomHeight = 0;
    t->TextAlignment = Int(p, "TextAlignment", 0);
    t->Textbackground = Int(p, "Textbackground", 0);
    t->TXTBackleft = Int(p, "TXTBackleft", 0);
    t->TXTBackRight = Int(p, "TXTBackRight", 0);
    t->FontHeight = Int("Fonts", "FontHeight", 14);
    // Each text colour stays SkinColourNotGiven unless all three of its R, G and B keys are
    // present and non-negative. For example, R=255, G=0, B=0 gives 0x0000FF.
    t->ActiveText = t->InActiveText = SkinColourNotGiven;
    for (auto [prefix, target] : {std::pair{"ActiveText", &t->ActiveText}, std::pair{"InActiveText", &t->InActiveText}}) {
        const int r = Int(p, String(prefix) + "R", -1), g = Int(p, String(prefix) + "G", -1), bl = Int(p, String(prefix) + "B", -1);
        if (r >= 0 && g >= 0 && bl >= 0) *target = (r & 0xFF) | (g & 0xFF) << 8 | (bl & 0xFF) << 16;
    }
}

// The control elements, each from its own section.
void TSkinData::ReadElements() {
    const String p = "Personality";
    Progress = ReadBitmapElement("Progress");
    ProgressChunk = ReadGeneric("Progress.Chunk");
    MenuBar = ReadMenuBar(p);
    GroupBoxEdge = ReadGeneric("GroupBoxEdge");
    GroupBox = ReadBoxLabel("GroupBox");
    Tabs = ReadBorder("Tabs", "Border");
    StatusBarEdges = ReadGeneric("StatusBarEdges");
    TabPane = ReadGeneric("Tab.Pane");
    if (TabPane) {
        // The tab pane's margins are capped at 4 pixels each.
        TabPane->LeftWidth = std::min(TabPane->LeftWidth, 4);
        TabPane->RightWidth = std::min(TabPane->RightWidth, 4);
        TabPane->TopHeight = std::min(TabPane->TopHeight, 4);
        TabPane->BottomHeight = std::min(TabPane->BottomHeight, 4);
    }
    ToolBars = ReadGeneric("ToolBars");
    ComboButton = ReadBorder("ComboButton", "****");
    SunkEdge = ReadGeneric("SunkEdge");
    // Image2 gets a mirrored copy of the combo button's picture as it was read.
    // ComposeComboPicture later replaces Image, but it does not change Image2.
    if (ComboButton && !ComboButton->Image->Empty()) {
        auto* border = static_cast<TDataSkinBorder*>(ComboButton.get());
        CopyPicture(border->Image, border->Image2);
        MirrorHorizontal(border->Image2);
    }
    ExtraImages = ReadGeneric("ExtraImages");
    Headerbar = ReadGeneric("Headerbar");
    MenuItem = ReadGeneric("MenuItem");
    MenuBackground = ReadGeneric("MenuBackground");
    ScrollbarArrows = ReadGeneric("Scrollbar");
    HorzScroll = ReadGeneric("HorzScroll");
    VertScroll = ReadGeneric("VertScroll");
    HorzScrollThumb = ReadGeneric("HorzScrollThumb");
    VertScrollThumb = ReadGeneric("VertScrollThumb");
    TrackThumbHorz = ReadGeneric("Trackbar.ThumbHorz");
    TrackThumbVert = ReadGeneric("Trackbar.ThumbVert");
    TrackThumbLeft = ReadGeneric("Trackbar.ThumbLeft");
    TrackThumbRight = ReadGeneric("Trackbar.ThumbRight");
    TrackThumbUp = ReadGeneric("Trackbar.ThumbUp");
    TrackThumbDown = ReadGeneric("Trackbar.ThumbDown");
    UpDownHorz = ReadBorder("UpDown.Horz", "GlyphImage");
    UpDownVert = ReadBorder("UpDown.Vert", "GlyphImage");
    Track = ReadGeneric("Track");
    TrackVert = ReadGeneric("TRACKVERT");
    // A missing or empty track picture falls back to the program's own TRACK and TRACKVERT
    // bitmaps; it stays null if the program has none.
    if (!Track || Track->Image->Empty()) Track = ResourceElement("Track", "TRACK");
    if (!TrackVert || TrackVert->Image->Empty()) TrackVert = ResourceElement("TRACKVERT", "TRACKVERT");
}

// The frame's colour is a pixel of the caption picture (the face colour without one).
void TSkinData::SetFrameColourAndFaceBrush() {
    TDataSkinBorder* top = Frames[2].get();
    if (top->Image->Empty()) {
        FrameColour = ButtonFace;
    } else {
        // The pixel sampled sits a third of the way across and a third of the way down the first
        // frame. For example, a 90x60 picture with 2 frames is sampled at (30, 10); the max guards
        // against a zero frame count.
        const int x = top->Image->Width() / 3, y = (top->Image->Height() / std::max(top->FrameCount, 1)) / 3;
        FrameColour = static_cast<TColor>(GetPixel(top->Image->Canvas()->Handle(), x, y));
    }
    // The previous skin's brush is deleted first, so reloading does not leave one brush behind per
    // load.
    if (FaceBrush) DeleteObject(FaceBrush);
    FaceBrush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(ButtonFace)));
}

void TSkinData::SetFrameCounts() {
    auto set = [](TSkinElement& e, int count) {
        if (e) e->FrameCount = count;
    };
    // The element counts here are fixed and override any Frame value read from the ini, except for
    // Headerbar, whose read value is kept unless it is 0.
    Buttons->FrameCount = 5;
    auto strip = [](TBitmap* image, int& frames) {
        if (frames != 0 || image->Empty()) return;
        // Without a given count, a check or radio strip is cut into 13-pixel cells when it is
        // under 16 pixels high and 16-pixel cells otherwise, with at least 4 frames. For example,
        // 104x13 gives 8 frames and 48x16 gives 4.
        frames = std::max(image->Width() / (image->Height() < 16 ? 13 : 16), 4);
    };
    strip(Buttons->RadioImage, Buttons->RadioFrames);
    strip(Buttons->CheckImage, Buttons->CheckFrames);
    Title->FrameCount = 2;
    if (Progress) Progress->FrameCount = Progress->Style != 0 ? 1 : 2;
    set(MenuBar, 2);
    set(GroupBoxEdge, 2);
    set(Toolbar, 1);
    set(ToolBars, 5);
    set(Tabs, 5);
    set(TabPane, 1);
    set(StatusBarEdges, 3);
    set(GroupBox, 1);
    set(ComboButton, 4);
    set(SunkEdge, 4);
    set(ExtraImages, 5);
    if (Headerbar && Headerbar->FrameCount == 0) Headerbar->FrameCount = 5;
    set(MenuItem, 5);
    set(MenuBackground, 1);
    set(ScrollbarArrows, 23);
    set(HorzScroll, 4);
    set(VertScroll, 4);
    set(UpDownHorz, 8);
    set(UpDownVert, 8);
    for (TSkinElement* e : {&TrackThumbHorz, &TrackThumbVert, &TrackThumbLeft, &TrackThumbRight, &TrackThumbUp, &TrackThumbDown})
        set(*e, 5);
    // The scroll thumbs take their count from their own FrameCount key, 3 when it is absent.
    if (HorzScrollThumb) HorzScrollThumb->FrameCount = Int("HorzScrollThumb", "FrameCount", 3);
    if (VertScrollThumb) VertScrollThumb->FrameCount = Int("VertScrollThumb", "FrameCount", 3);
    // A frame count of 0 or less would divide by zero wherever a frame is cut out.
    for (auto& f : Frames) f->FrameCount = std::max(f->FrameCount, 1);
    for (auto& b : SysButtons) b->FrameCount = std::max(b->FrameCount, 1);
    for (TSkinElement* e : {&Tabs, &UpDownHorz, &UpDownVert, &SunkEdge, &ExtraImages, &ComboButton, &GroupBoxEdge,
                            &ToolBars, &Progress, &ProgressChunk, &GroupBox, &StatusBarEdges, &TabPane, &Headerbar,
                            &MenuBar, &MenuItem, &MenuBackground, &ScrollbarArrows, &HorzScroll, &VertScroll,
                            &HorzScrollThumb, &VertScrollThumb, &TrackThumbHorz, &TrackThumbVert, &Track, &TrackVert,
                            &TrackThumbLeft, &TrackThumbRight, &TrackThumbUp, &TrackThumbDown})
        if (*e) (*e)->FrameCount = std::max((*e)->FrameCount, 1);
}

void TSkinData::ComposeComboPicture() {
    // A composite is built only when both the sunk edge and the combo button exist and the edge
    // has a picture.
    if (!SunkEdge || !ComboButton || SunkEdge->Image->Empty()) return;
    const int n = SunkEdge->FrameCount;
    // w is the scroll-arrow width plus 2. For example, with SM_CXHSCROLL at 17, w = 19, so the
    // button covers x 31 to 50 and the hole covers x 2 to 29.
    const int w = GetSystemMetrics(SM_CXHSCROLL) + 2;
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(50 * n, 21);
    // Each composed frame is 50x21 on a strip n frames wide. The strip is first filled with
    // SkinKeyColour, the colour also used for the inner hole.
    FillBitmap(&strip, SkinKeyColour);
    TBitmap scratch;
    scratch.SetPixelFormat(pf24bit);
    scratch.SetSize(50, 21);
    const TRect whole{0, 0, 50, 21};
    const TRect button{50 - w, 0, 50, 21};
    for (int f = 1; f <= n; ++f) {
        HDC dc = scratch.Canvas()->Handle();
        // Over the magenta ground, drawn transparently or not alike; stretched without blending
        // its magenta middle into the edge.
        DrawFitted(dc, whole, SunkEdge->Image, false, false, true, n, f, SunkEdge->Margins());
        DrawFitted(dc, button, ComboButton->Image, false, false, true, ComboButton->FrameCount, f, ComboButton->Margins());
        if (ExtraImages) DrawFitted(dc, button, ExtraImages->Image, false, false, true, ExtraImages->FrameCount, f, TSkinMargins());
        // The inner part of the field is refilled with the key colour, so only the edge and the
        // button remain opaque.
        RECT hole{2, 2, 49 - w, 18};
        HBRUSH magenta = CreateSolidBrush(SkinKeyColour);
        FillRect(dc, &hole, magenta);
        DeleteObject(magenta);
        BitBlt(strip.Canvas()->Handle(), 50 * (f - 1), 0, 50, 21, dc, 0, 0, SRCCOPY);
    }
    GdiFlush();
    // ComboButton takes the composed strip, with the button on the right and a right margin of w +
    // 2. SunkEdge takes the mirrored strip, with the button on the left. Both take the sunk edge's
    // frame count.
    ComboButton->Style = 2;
    ComboButton->LeftWidth = 2;
    ComboButton->RightWidth = w + 2;
    ComboButton->TopHeight = SunkEdge->TopHeight;
    ComboButton->BottomHeight = SunkEdge->BottomHeight;
    ComboButton->FrameCount = n;
    CopyPicture(&strip, ComboButton->Image);
    MirrorHorizontal(&strip);
    CopyPicture(&strip, SunkEdge->Image);
    SunkEdge->LeftWidth = w + 2;
    SunkEdge->RightWidth = 2;
}

void TSkinData::ComposeComboArrow() {
    // ComboArrow always exists after this call, even when there is no combo button to cut it from.
    if (!ComboArrow) ComboArrow = std::make_unique<TDataSkinObject>("ComboxArrow");
    if (!ComboButton) return;
    // Without a sunk edge, the arrow is the combo button's own picture, with the key colour
    // replaced by the face colour.
    if (!SunkEdge) {
        CopyPicture(ComboButton->Image, ComboArrow->Image);
        ReplaceMagenta(ComboArrow->Image, ButtonFace);
        ComboArrow->FrameCount = ComboButton->FrameCount;
    } else if (ComboButton->Style == 2 && !ComboButton->Image->Empty()) {
        const int n = std::max(SunkEdge->FrameCount, 1);
        // From each composed frame, a 17x17 square is cut 19 pixels left of the frame's right edge
        // and 2 pixels down. For example, a 100-pixel strip with 2 frames gives frames 50 wide,
        // cut at x 31 and 81, which lines up with the button when w is 19.
        const int f = ComboButton->Image->Width() / n;
        ComboArrow->Image->SetPixelFormat(pf24bit);
        ComboArrow->Image->SetSize(17 * n, 17);
        for (int i = 0; i < n; ++i)
            BitBlt(ComboArrow->Image->Canvas()->Handle(), 17 * i, 0, 17, 17, ComboButton->Image->Canvas()->Handle(),
                   f * (i + 1) - 19, 2, SRCCOPY);
        GdiFlush();
        ComboArrow->FrameCount = n;
    }
}

void TSkinData::ComposeToolbarGradient() {
    if (!Toolbar) Toolbar = std::make_unique<TDataSkinObject>("Toolbar");
    Toolbar->FrameCount = 1;
    Toolbar->Image->SetPixelFormat(pf24bit);
    Toolbar->Image->SetSize(10, 40);
    // ComposeToolbarGradient runs before SetFrameColourAndFaceBrush in ReadSkinIni, so FrameColour
    // here is the value it held before this skin's pass.
    const TColor f = ColorToRGB(FrameColour);
    // Brightness: luma of the frame colour.
    const int brightness = ((f & 0xFF) * 299 + ((f >> 8) & 0xFF) * 587 + ((f >> 16) & 0xFF) * 114) / 1000;
    // Above 110 the end colour mixes the frame colour with white, with an amount that falls as
    // brightness rises. For example, brightness 192 gives (5625 - 4800) / 140 + 50 = 55 under
    // integer division.
    const TColor end = brightness > 110 ? BlendColors(f, 0xFFFFFF, (5625 - 25 * brightness) / 140 + 50)
                                        : BlendColors(0x808080, f, 150);
    GradientFill(Toolbar->Image->Canvas()->Handle(), TRect{0, 0, 10, 40}, BlendColors(ButtonFace, 0xFFFFFF, 150), end, true);
    GdiFlush();
}

void TSkinData::BuildAppIcon() {
    // The icon is drawn at the small-icon size onto a key-coloured ground. That colour is made
    // transparent at the end, so the picture is only the background when no icon is found.
    const int w = GetSystemMetrics(SM_CXSMICON), h = GetSystemMetrics(SM_CYSMICON);
    AppIcon->SetPixelFormat(pf24bit);
    AppIcon->SetSize(w, h);
    FillBitmap(AppIcon, SkinKeyColour);
    HWND window = Application ? Application->Handle() : nullptr;
    if (window) {
        auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
        // The application window's small icon is tried first, then its big icon, which CopyImage
        // scales to w by h. The copy is destroyed once drawn.
        if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
        if (icon) {
            auto copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE));
            if (copy) {
                DrawIconEx(AppIcon->Canvas()->Handle(), 0, 0, copy, w, h, 0, nullptr, DI_NORMAL);
                DestroyIcon(copy);
            }
        }
    }
    GdiFlush();
    AppIcon->SetTransparentColor(SkinKeyColour);
    AppIcon->SetTransparent(true);
}

void TSkinData::BuildCaptionFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // If the system metrics or the font cannot be obtained, CaptionFont keeps whatever it held
    // before.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    if (!font) return;
    CaptionFont = std::make_unique<TFont>();
    CaptionFont->SetHandle(font);
}

void RegisterSkinClasses() {
    static bool registered = false;
    // The static flag makes every call after the first return at once.
    if (registered) return;
    registered = true;
    RegisterSkinStoreClasses();
    RegisterClasses<TSkinData>();
    RegisterProperties<TSkinData>()
        .Bool("Active", &TSkinData::Active, &TSkinData::SetActive)
        .Int("DisableTag", &TSkinData::DisableTag)
        .Set("SkinControls", &TSkinData::SkinControls, nullptr,
             {"xcMainMenu", "xcPopupMenu", "xcMenuItem", "xcToolbar", "xcControlbar", "xcCombo", "xcCheckBox",
              "xcRadioButton", "xcProgress", "xcScrollbar", "xcEdit", "xcButton", "xcBitBtn", "xcSpeedButton", "xcSpin",
              "xcPanel", "xcGroupBox", "xcStatusBar", "xcTab", "xcTrackBar", "xcSystemMenu", "xcReportForms"})
        .Set("Options", &TSkinData::Options, nullptr,
             {"xoMDIScrollbar", "xoMenuMerge", "xoTransparent", "xoPreview", "xoParentBackGround", "xoNoFocusRect",
              "xoToolbarBK", "xoMDIChildBorder", "xoMenuBG"})
        .Object("Skin3rd", &TSkinData::Skin3rd)
        .Str("SkinFile", &TSkinData::SkinFile, &TSkinData::ChangeSkinFile)
        .Str("SkinStore", &TSkinData::SkinStore, &TSkinData::SetSkinStore)
        .Enum("SkinFormtype", &TSkinData::SkinFormtype, nullptr, {"sfMainform", "sfOnlyThisForm", "sfDialog", "sfDLL"})
        .Str("Version", &TSkinData::Version, &TSkinData::SetVersion)
        .Bool("MenuUpdate", &TSkinData::MenuUpdate)
        .Bool("MenuMerge", &TSkinData::MenuMerge)
        .Event("OnFormSkin", &TSkinData::OnFormSkin)
        .Event("OnSkinChanged", &TSkinData::OnSkinChanged)
        .Event("OnSkinControl", &TSkinData::OnSkinControl);
}

// ---- Text and window helpers of the skinners ----

std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    // The first call only measures the wide length; a failed conversion returns an empty string.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

int DrawTextWide(HDC dc, const std::wstring& text, RECT& rect, UINT format) {
    // The string's length is passed explicitly, and DrawTextW's return value is passed through
    // unchanged.
    return DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

void CopyBitmap(TBitmap* source, TBitmap* dest) {
    // Unlike CopyPicture, the copy keeps the source's pixel format; a null bitmap on either side
    // does nothing.
    if (!source || !dest) return;
    dest->SetPixelFormat(source->PixelFormat());
    dest->SetSize(source->Width(), source->Height());
    if (source->Empty()) return;
    BitBlt(dest->Canvas()->Handle(), 0, 0, source->Width(), source->Height(), source->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    GdiFlush();
}

// A null window gives a null control without asking FindControl.
TControl* ControlOfWindow(HWND window) { return window ? FindControl(window) : nullptr; }

void TrackMouseLeave(HWND window) {
    if (!window) return;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    // TME_LEAVE asks for one WM_MOUSELEAVE; tracking stops once it is posted, so it must be asked
    // for again on each entry.
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = 0;
    TrackMouseEvent(&track);
}

bool ComboBoxInfoOf(HWND window, COMBOBOXINFO& info) {
    // GetComboBoxInfo requires cbSize to be set before the call; the result is true only when the
    // call succeeds.
    info.cbSize = sizeof info;
    return GetComboBoxInfo(window, &info) != FALSE;
}

// The grid library's start-up and shutdown: the program-wide style, data service, cell parameters,
// fonts, image lists and cursors, built once and freed at the last finalization.
#include "DBGridEh.h"
#include "CalculatorEhControls.h"
#include "DBLookupGridsEh.h"

#include "DBGridEhFindDlgsForm.h"

#include "PropFilerEhForm.h"

// ---- Start-up -------------------------------------------------------------------------------------

namespace {

// The library's shared objects, held in one place. initCount counts nested initializations, so
// only the first builds them and only the matching last finalization frees them.
struct GridUnitGlobals {
    int initCount = 0;
    std::unique_ptr<TDBGridEhStyle> style;
    std::unique_ptr<TDBGridEhDataService> service;
    std::unique_ptr<TColCellParamsEh> cellParams;
    std::unique_ptr<TFont> sortIndexFont;
    std::unique_ptr<TGridImagesEh> indicators;
    std::unique_ptr<TGridImagesEh> sortMarkers;
    // Slot i holds the cursor for crDBGridEhColumnSelect + i, loaded from DOWNCUREH, RIGHTCUREH
    // and LEFTCUREH in that order.
    HCURSOR cursors[3] = {};
    TDBGridEhSettings settings;
    TFindDialogRoutineEh findDialog = nullptr;
};

// A function-local static is built on first use, so any accessor can be called before start-up and
// then returns nulls.
GridUnitGlobals& Unit() {
    static GridUnitGlobals unit;
    return unit;
}

// A bitmap of the program by name; its absence stops the start-up.
HBITMAP RequireBitmap(const wchar_t* name) {
    // Loads from the executable's own module, so the bitmap resources must be linked into the
    // program.
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), name);
    if (!bitmap) throw EResNotFound("Bitmap resource " + FromWide(name) + " not found");
    return bitmap;
}

// If GetObjectW fails, the zeroed BITMAP gives a size of 0 x 0.
TSize BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return TSize{info.bmWidth, info.bmHeight};
}

// Deletes the bitmap when it leaves scope, including when a later step throws. Copying is
// forbidden, so no two holders delete one handle.
struct BitmapHolder {
    HBITMAP handle;
    explicit BitmapHolder(const wchar_t* name) : handle(RequireBitmap(name)) {}
    ~BitmapHolder() { DeleteObject(handle); }
    BitmapHolder(const BitmapHolder&) = delete;
    BitmapHolder& operator=(const BitmapHolder&) = delete;
};

// "DBGARROWEHW" with its teal background in the incremental-search colour.
HBITMAP MakeIncSearchArrow(HBITMAP source, TColor background) {
    TBitmap bitmap;
    // A DIB-section copy, so single pixels can be read and written through the canvas.
    bitmap.SetHandle(static_cast<HBITMAP>(CopyImage(source, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // A teal background is swapped for a near colour. Otherwise the filled pixels would still
    // match the clTeal mask used when the image is added, and would turn transparent.
    const TColor fill = background == clTeal ? static_cast<TColor>(RGB(0, 127, 127)) : background;
    TCanvas* canvas = bitmap.Canvas();
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (static_cast<TColor>(canvas->Pixels[x][y]) == clTeal) canvas->Pixels[x][y] = ColorToRGB(fill);
    // Returns a new bitmap the caller must delete; the edited copy is freed with the local
    // TBitmap.
    return static_cast<HBITMAP>(CopyImage(bitmap.Handle(), IMAGE_BITMAP, 0, 0, 0));
}

// Indicator indices follow the add order: 0 arrow, 1 edit, 2 insert, 3 multi-dot, 4 multi-arrow, 5
// wide arrow, 6 incremental-search arrow. The list's image size comes from DBGARROWEH.
void BuildImageLists(GridUnitGlobals& unit) {
    BitmapHolder arrow(L"DBGARROWEH");
    const TSize size = BitmapSize(arrow.handle);
    unit.indicators = std::make_unique<TGridImagesEh>(size.cx, size.cy);
    unit.indicators->AddMasked(arrow.handle, clWhite);
    for (const wchar_t* name : {L"DBEDITEH", L"DBINSERTEH", L"DBMULTIDOTEH", L"DBMULTIARROWEH"}) {
        BitmapHolder image(name);
        unit.indicators->AddMasked(image.handle, clWhite);
    }
    BitmapHolder arrowW(L"DBGARROWEHW");
    unit.indicators->AddMasked(arrowW.handle, clTeal);
    HBITMAP searching = MakeIncSearchArrow(arrowW.handle, unit.settings.IncSearchBackground);
    // Slot 6 is the search arrow: replaced if the list already has one, appended otherwise.
    if (unit.indicators->Count() >= 7)
        unit.indicators->ReplaceMasked(6, searching, clTeal);
    else
        unit.indicators->AddMasked(searching, clTeal);
    DeleteObject(searching);

    BitmapHolder down(L"DBSMDOWNEH");
    BitmapHolder up(L"DBSMUPEH");
    const TSize markerSize = BitmapSize(down.handle);
    // Sort markers: index 0 down, index 1 up, sized from the down bitmap, with fuchsia as the
    // transparent colour.
    unit.sortMarkers = std::make_unique<TGridImagesEh>(markerSize.cx, markerSize.cy);
    unit.sortMarkers->AddMasked(down.handle, clFuchsia);
    unit.sortMarkers->AddMasked(up.handle, clFuchsia);
}

// Works on partly built state, since null pointers and null cursors are skipped. This lets the
// failure path of DBGridEhInitialization use it too.
void FreeUnitObjects(GridUnitGlobals& unit) {
    // A cursor the screen holds is the screen's to destroy.
    for (std::size_t i = 0; i < std::size(unit.cursors); ++i) {
        HCURSOR& cursor = unit.cursors[i];
        const TCursor index = static_cast<TCursor>(crDBGridEhColumnSelect + static_cast<int>(i));
        if (cursor && Screen && Screen->Cursors(index) == cursor)
            Screen->SetCursors(index, nullptr);
        else if (cursor)
            DestroyCursor(cursor);
        cursor = nullptr;
    }
    unit.sortMarkers.reset();
    unit.indicators.reset();
    unit.sortIndexFont.reset();
    // The data service is unregistered before it is freed. A non-null style means initialization
    // got far enough that the service may have been registered.
    if (unit.style) SetDBGridEhDataService(nullptr);
    unit.style.reset();
    unit.service.reset();
    unit.cellParams.reset();
}

}  // namespace

// These accessors return null before the first initialization and after the last finalization.
TDBGridEhStyle* DBGridEhDefaultStyle() { return Unit().style.get(); }
TColCellParamsEh* DBGridEhColCellParams() { return Unit().cellParams.get(); }
TFont* DBGridEhSortIndexFont() { return Unit().sortIndexFont.get(); }
TGridImagesEh* DBGridEhIndicators() { return Unit().indicators.get(); }
TGridImagesEh* DBGridEhSortMarkers() { return Unit().sortMarkers.get(); }
TDBGridEhSettings& DBGridEhSettings() { return Unit().settings; }
TFindDialogRoutineEh& DBGridEhFindDialogRoutine() { return Unit().findDialog; }

HCURSOR DBGridEhCursor(TCursor which) {
    // For example, crDBGridEhColumnSelect + 1 gives index 1, the RIGHTCUREH cursor; anything
    // outside 0..2 yields null.
    const int index = which - crDBGridEhColumnSelect;
    if (index < 0 || index > 2) return nullptr;
    return Unit().cursors[index];
}

void DBGridEhInitialization() {
    GridUnitGlobals& unit = Unit();
    // Post-increment: only the call that finds the count at 0 builds anything.
    if (unit.initCount++ > 0) return;
    try {
        RegisterDBGridEhClasses();
        AddReadPropertyInterceptor(TColumnEh::StaticClass(),
                                   TStoragePropertyInterceptorClass::Of<TColumnEhPropertyInterceptor>());
        AddReadPropertyInterceptor(TDBGridColumnsEh::StaticClass(),
                                   TStoragePropertyInterceptorClass::Of<TColumnsEhPropertyInterceptor>());
        unit.style = std::make_unique<TDBGridEhStyle>();
        unit.service = std::make_unique<TDBGridEhDataService>();
        SetDBGridEhDataService(unit.service.get());
        {
            BitmapHolder down(L"DBSMDOWNEH");
            unit.sortIndexFont = std::make_unique<TFont>();
            unit.sortIndexFont->SetName("Arial");
            // A negative height sets the character height rather than the cell height. For
            // example, a 9-pixel-high marker gives -8, so the index digits stand one pixel shorter
            // than the sort marker.
            unit.sortIndexFont->SetHeight(1 - BitmapSize(down.handle).cy);
        }
        const wchar_t* cursorNames[3] = {L"DOWNCUREH", L"RIGHTCUREH", L"LEFTCUREH"};
        for (int i = 0; i < 3; ++i) {
            unit.cursors[i] = LoadCursorW(GetModuleHandleW(nullptr), cursorNames[i]);
            if (!unit.cursors[i]) throw EOutOfResources("Cannot load cursor resource");
            // Each cursor is also placed in the screen's table, so crDBGridEhColumnSelect..+2 can
            // be used as ordinary cursor values.
            if (Screen) Screen->SetCursors(crDBGridEhColumnSelect + i, unit.cursors[i]);
        }
        // Settings are reset before the image lists are built, because the search arrow's colour
        // is read from IncSearchBackground.
        unit.settings = TDBGridEhSettings();
        BuildImageLists(unit);
        unit.cellParams = std::make_unique<TColCellParamsEh>();
    } catch (...) {
        // Undoes what was built and resets the count to 0, so a later call tries the whole
        // start-up again.
        FreeUnitObjects(unit);
        unit.initCount = 0;
        throw;
    }
}

void DBGridEhFinalization() {
    GridUnitGlobals& unit = Unit();
    // A call with the count already at 0 is ignored; only the call that brings it to 0 frees the
    // objects.
    if (unit.initCount == 0 || --unit.initCount > 0) return;
    FreeUnitObjects(unit);
}

void GridLibraryInitialization() {
    // A step that fails takes back the steps before it, in reverse order, and passes the failure on.
    PropFilerEhInitialization();
    try {
        RegisterFormStorageInterceptor();
        ToolCtrlsEhInitialization();
        try {
            DBGridEhInitialization();
            try {
                RegisterLookupGridFactory();
                // The calculator's classes are known to form descriptions from the start, not only
                // once the first calculator exists.
                RegisterCalculatorEhClasses();
                DBGridEhFindDlgsInitialization();
            } catch (...) {
                DBGridEhFinalization();
                throw;
            }
        } catch (...) {
            ToolCtrlsEhFinalization();
            throw;
        }
    } catch (...) {
        PropFilerEhFinalization();
        throw;
    }
}

void GridLibraryFinalization() {
    // Finalizes in the reverse order of GridLibraryInitialization.
    DBGridEhFindDlgsFinalization();
    DBGridEhFinalization();
    ToolCtrlsEhFinalization();
    PropFilerEhFinalization();
}

// The grid's small masked image lists (indicator pictures, sort markers) over the system's.
#include "DBGridEh.h"

// ---- TGridImagesEh --------------------------------------------------------------------------------

TGridImagesEh::TGridImagesEh(int width, int height) : width_(width), height_(height) {
    // Creates a 24-bit colour list with a mask, room for 8 images and growth by 4; a failure
    // throws, so a constructed object always holds a list.
    list_ = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 8, 4);
    if (!list_) throw EOutOfResources("Cannot create an image list");
}

TGridImagesEh::~TGridImagesEh() {
    if (list_) ImageList_Destroy(list_);
}

int TGridImagesEh::Count() const { return ImageList_GetImageCount(list_); }

// Pixels of the `mask` colour become transparent when drawn; the result is the new image's index,
// or -1 when the list could not add it.
int TGridImagesEh::AddMasked(HBITMAP bitmap, TColor mask) {
    return ImageList_AddMasked(list_, bitmap, static_cast<COLORREF>(ColorToRGB(mask)));
}

// An index outside 0 .. Count() - 1 appends the bitmap instead of replacing one.
void TGridImagesEh::ReplaceMasked(int index, HBITMAP bitmap, TColor mask) {
    if (index < 0 || index >= Count()) {
        AddMasked(bitmap, mask);
        return;
    }
    ImageList_Remove(list_, index);
    const int added = AddMasked(bitmap, mask);
    if (added >= 0 && added != index) ImageList_Copy(list_, index, list_, added, ILCF_MOVE);
}

void TGridImagesEh::Draw(TCanvas* canvas, int x, int y, int index) const {
    ImageList_Draw(list_, index, canvas->Handle(), x, y, ILD_TRANSPARENT);
}

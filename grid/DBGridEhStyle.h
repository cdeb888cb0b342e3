// The data grids' shared style (DBGridEhStyle.cpp).
//
// Classes in this file:
//   TDBGridEhStyle           selection colours for every grid; listens for system colour changes
#pragma once

#include "Controls.h"
#include "DBGridEhCore.h"
#include "DBGridEhLayoutCore.h"
#include "Grids.h"
#include "HintWindow.h"
#include "ImgList.h"

#include <commctrl.h>

#include <memory>
#include <vector>

class TCustomDBGridEh;

// ---- Style ----------------------------------------------------------------------------------------

class TDBGridEhStyle : public TPersistent {
    VESTREL_CLASS(TDBGridEhStyle, TPersistent)
public:
    TDBGridEhStyle();
    ~TDBGridEhStyle() override;

    void RegisterGrid(TCustomDBGridEh* grid);
    void UnregisterGrid(TCustomDBGridEh* grid);
    bool IsGridRegistered(TCustomDBGridEh* grid) const;
    int GridCount() const { return static_cast<int>(grids_.size()); }

    bool LuminateSelection() const { return luminateSelection_; }
    void SetLuminateSelection(bool value);
    bool DrawFocusFrame() const { return drawFocusFrame_; }
    void SetDrawFocusFrame(bool value);
    bool FilterEditCloseUpApplyFilter() const { return filterEditCloseUpApplyFilter_; }
    void SetFilterEditCloseUpApplyFilter(bool value) { filterEditCloseUpApplyFilter_ = value; }
    // GetDeviceCaps(NUMCOLORS): -1 on displays with more than 256 colours.
    int NumColors() const { return numColors_; }
    bool RichDisplay() const { return numColors_ < 0; }
    HWND UtilityWindow() const { return window_; }

    static TColor BlendTowards(TColor color, TColor glass, bool ungray) { return ::BlendTowards(color, glass, ungray); }
    // The colours of a data cell for the grid's painting; blended colours are matched to the
    // screen's nearest colour.
    virtual bool GetDataCellHighlightColors(const TDataCellHighlightQueryEh& query, TColor& background,
                                            TColor& fontColor);
    virtual void GetFixedCellHighlightColors(TCellKindEh kind, TRowKindEh rowKind, bool selectionActive, TColor& background,
                                             TColor& fontColor);
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void ReadScreenColors();

private:
    void StyleChanged();
    static LRESULT CALLBACK UtilityWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    std::vector<TCustomDBGridEh*> grids_;
    HWND window_ = nullptr;
    int numColors_ = -1;
    bool luminateSelection_ = true;
    bool drawFocusFrame_ = true;
    bool filterEditCloseUpApplyFilter_ = false;
};

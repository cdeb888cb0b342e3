// A data grid's settings objects and its event types (DBGridEhSettings.cpp).
//
// Classes in this file:
//   TDBGridEhScrollBar,      a grid's scroll-bar settings, able to hand scrolling to an external
//   TVertDBGridEhScrollBar   scroll bar control
//   TSTDBGridEhFilter        the filter row's settings (Visible shows the row)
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

// Forward declaration; the settings keep only pointers to their grid.
class TCustomDBGridEh;

// ---- Scroll-bar settings --------------------------------------------------------------------------

enum TScrollBarKindEh { sbHorizontalEh, sbVerticalEh };
// Visible() is true for both sbAlwaysShowEh and sbAutoShowEh; only sbNeverShowEh hides.
enum TScrollBarVisibleModeEh { sbAlwaysShowEh, sbNeverShowEh, sbAutoShowEh };

// One bar's settings for a grid. When an external control is attached, it replaces that control's
// WindowProc with ScrollBarWndProc. Scroll notifications then go to the grid's
// ExternalScrollBarScroll, and everything else goes to the saved procedure.
class TDBGridEhScrollBar : public TPersistent {
    VESTREL_CLASS(TDBGridEhScrollBar, TPersistent)
public:
    // The grid may be null; every use of it in the methods is checked first. The kind is fixed for
    // the object's life.
    TDBGridEhScrollBar(TCustomDBGridEh* grid, TScrollBarKindEh kind);
    // Detaches the external bar, restoring its window procedure.
    ~TDBGridEhScrollBar() override;
    void Assign(TPersistent* source) override;

    TCustomDBGridEh* Grid() const { return grid_; }
    TScrollBarKindEh Kind() const { return kind_; }
    // An external scroll bar control (a window of class SCROLLBAR) that scrolls the grid instead.
    TWinControl* ExtScrollBar() const { return extScrollBar_; }
    // Throws Exception for a control whose window procedure is already routed elsewhere. Otherwise
    // it swaps the hook from the old bar to the new one and relays out the grid.
    void SetExtScrollBar(TWinControl* value);
    bool Tracking() const { return tracking_; }
    void SetTracking(bool value) { tracking_ = value; }
    bool Visible() const { return visibleMode_ != sbNeverShowEh; }
    void SetVisible(bool value);
    TScrollBarVisibleModeEh VisibleMode() const { return visibleMode_; }
    // Virtual so the vertical bar can update and relay out its grid; the base only stores the
    // value.
    virtual void SetVisibleMode(TScrollBarVisibleModeEh value);
    // Whether the bar is actually on screen, as opposed to the Visible setting.
    bool IsScrollBarVisible();
    // Fills the caller's SCROLLINFO from the external control or the grid's own bar; false when
    // neither can be queried.
    bool GetScrollInfo(SCROLLINFO& info);

protected:
    // Protected so the vertical bar's override can compare and store it directly.
    TScrollBarVisibleModeEh visibleMode_ = sbAutoShowEh;

private:
    void ScrollBarWndProc(TMessage& message);

    // Not owned and may be null.
    TCustomDBGridEh* grid_;
    TScrollBarKindEh kind_;
    // Not owned. The grid gets a free notification for it, and the destructor unhooks it.
    TWinControl* extScrollBar_ = nullptr;
    // The control's window procedure before hooking; restored on detach. Empty when the bar was
    // attached at design time.
    TWndMethod savedWndProc_;
    bool tracking_ = false;
    // Set while a scroll notification is being passed to the grid. Notifications the grid's
    // scrolling sends back to the bar then go to the control's own procedure instead.
    bool forwarding_ = false;
};

// The vertical bar: changing its visible mode also updates the grid's vertical scroll bar and
// relays out the columns.
class TVertDBGridEhScrollBar : public TDBGridEhScrollBar {
    VESTREL_CLASS(TVertDBGridEhScrollBar, TDBGridEhScrollBar)
public:
    explicit TVertDBGridEhScrollBar(TCustomDBGridEh* grid) : TDBGridEhScrollBar(grid, sbVerticalEh) {}
    void SetVisibleMode(TScrollBarVisibleModeEh value) override;
};

// ---- Grid settings and events ------------------------------------------------------------------------

enum TDBGridEhAllowedOperation { alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh };
using TDBGridEhAllowedOperations = TEnumSet<TDBGridEhAllowedOperation>;
// A set of TDBGridEhSelectionType (gstRecordBookmarks .. gstAll).
using TDBGridEhAllowedSelections = TEnumSet<TDBGridEhSelectionType>;
// Clipboard-style editing actions, combined into a set below.
enum TDBGridEhEditAction { geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh };
using TDBGridEhEditActions = TEnumSet<TDBGridEhEditAction>;

// Every member of TDBGridEhAllowedOperation.
constexpr TDBGridEhAllowedOperations kAllAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
// The four selection kinds named here, from gstRecordBookmarks to gstAll.
constexpr TDBGridEhAllowedSelections kAllAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll};

using TDBGridEhClickEvent = TEvent<void(TColumnEh* Column)>;
using TTitleEhClickEvent = TEvent<void(TObject* Sender, int ACol, TColumnEh* Column)>;
using TCheckTitleEhBtnEvent = TEvent<void(TObject* Sender, int ACol, TColumnEh* Column, bool& Enabled)>;
using TGetBtnEhParamsEvent = TEvent<void(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background,
                                         TSortMarkerEh& SortMarker, bool IsDown)>;
using TMovedEvent = TEvent<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TDrawColumnEhCellEvent =
    TEvent<void(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State)>;
using TDrawDataCellEvent = TEvent<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDrawFooterCellEvent = TEvent<void(TObject* Sender, int DataCol, int Row, TColumnEh* Column, const TRect& Rect,
                                         TGridDrawState State)>;
using TGetCellEhParamsEvent =
    TEvent<void(TObject* Sender, TColumnEh* Column, TCustomFont* AFont, TColor& Background, TGridDrawState State)>;
using TGetFooterParamsEvent =
    TEvent<void(TObject* Sender, int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                TAlignment& Alignment, TGridDrawState State, String& Text)>;
using TGridMoveRecordsEventEh = TEvent<void(TObject* Sender, const std::vector<TBookmark>& Bookmarks, int ToRecNo,
                                            int TreeLevel, bool CheckOnly, bool& Accepted)>;

// The filter row's settings; the grid shows the row when Visible is set. The row itself (its editor,
// expressions and application) is the grid's, in DBGridEhFilterRow.cpp.
class TSTDBGridEhFilter : public TPersistent {
    // The grid pointer is not owned and may be null; SetVisible checks it.
    VESTREL_CLASS(TSTDBGridEhFilter, TPersistent)
public:
    explicit TSTDBGridEhFilter(TCustomDBGridEh* grid) : grid_(grid) {}
    void Assign(TPersistent* source) override;
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool Local() const { return local_; }
    void SetLocal(bool value) { local_ = value; }
    // Calls nest; each BeginUpdate needs a matching EndUpdate to bring the count back to zero.
    void BeginUpdate() { ++updateCount_; }
    // An unmatched EndUpdate is ignored, so the count never goes below zero.
    void EndUpdate() { if (updateCount_ > 0) --updateCount_; }
    int UpdateCount() const { return updateCount_; }

private:
    // Only SetVisible uses it, to relay out the columns.
    TCustomDBGridEh* grid_;
    int updateCount_ = 0;
    bool visible_ = false;
    // Stored and copied by Assign.
    bool local_ = false;
};

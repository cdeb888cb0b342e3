// Walks over a data set that the person does not see: the record that was current when a walk began
// is current again when it ends, however it ends.
#pragma once

#include "DB.h"

// The current record's bookmark (empty when the data set is closed or empty).
inline TBookmark CurrentBookmark(TDataSet* dataSet) {
    return dataSet && dataSet->Active() && !dataSet->IsEmpty() ? dataSet->Bookmark() : TBookmark();
}

// Makes `bookmark`'s record current again (the first record when there is none or it is gone). A
// failure is logged, never raised: the walk's own error is the one that counts.
inline void ReturnToRecord(TDataSet* dataSet, const TBookmark& bookmark) noexcept {
    try {
        if (!dataSet || !dataSet->Active()) return;
        if (!bookmark.empty() && dataSet->BookmarkValid(bookmark))
            dataSet->GotoBookmark(bookmark);
        else if (!dataSet->IsEmpty())
            dataSet->First();
    } catch (...) {
        LogFailedCleanup("going back to the record a walk began on");
    }
}

// For its life: the data set's controls held back and its current record remembered; at its end the
// record is current again (ReturnToRecord) and the controls come back.
class TDataSetWalkScope {
public:
    explicit TDataSetWalkScope(TDataSet* dataSet) : dataSet_(dataSet), bookmark_(CurrentBookmark(dataSet)) {
        if (dataSet_) dataSet_->DisableControls();
    }
    ~TDataSetWalkScope() {
        if (!dataSet_) return;
        ReturnToRecord(dataSet_, bookmark_);
        dataSet_->EnableControls();
    }
    TDataSetWalkScope(const TDataSetWalkScope&) = delete;
    TDataSetWalkScope& operator=(const TDataSetWalkScope&) = delete;

private:
    TDataSet* dataSet_;
    TBookmark bookmark_;
};

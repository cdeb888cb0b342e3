// Fixtures of the grid building-block tests: a grid core shown by a component without a window that
// records what the core asks of it, and a small SQLite data set.
#pragma once

#include "DBGridEhCore.h"
#include "DbTestSupport.h"
#include "FormReader.h"
#include "TypeRegistry.h"

#include <functional>
#include <map>

namespace gridtest {

// A component that shows a grid core without a window and records what the core asks of it.
class TTestGridEh : public TComponent, public IDBGridEhHost {
    VESTREL_CLASS(TTestGridEh, TComponent)
public:
    // The core is handed this object as its host. InitGridCore is put off to AfterConstruction,
    // which runs once the constructor has finished, so the core starts only after the font and
    // every public field below exist.
    explicit TTestGridEh(TComponent* owner) : TComponent(owner), core_(*this), font_(NewFont()) {}
    // DoneGridCore runs in the body, before any member is destroyed. font_ is declared after core_
    // and so is destroyed first; the core therefore shuts down while the font it was given is
    // still alive.
    ~TTestGridEh() override { core_.DoneGridCore(); }
    void AfterConstruction() override {
        TComponent::AfterConstruction();
        core_.InitGridCore();
    }

    TDBGridEhCore* Core() { return &core_; }

    TComponent* GridComponent() override { return this; }
    TColor GridColor() const override { return color; }
    TCustomFont* GridFont() const override { return font_.get(); }
    TColor GridFixedColor() const override { return fixedColor; }
    // The indicator takes one leading grid column only while dgIndicator is among the core's
    // options; TitleOffset does the same for the title row with dgTitles.
    int IndicatorOffset() const override { return core_.Options().Contains(dgIndicator) ? 1 : 0; }
    int TitleOffset() const override { return core_.Options().Contains(dgTitles) ? 1 : 0; }
    // Counts the core's columns plus the indicator column, e.g. three columns with dgIndicator on
    // give 4.
    int GridColCount() const override { return core_.Columns()->Count() + IndicatorOffset(); }
    bool HasWindow() const override { return hasWindow; }
    // Invalidation requests paint nothing. Each is counted or appended in call order, so a test
    // can check exactly which repaints the core asked for.
    void InvalidateGrid() override { ++invalidations; }
    void InvalidateGridColumn(int gridCol) override { invalidatedColumns.push_back(gridCol); }
    void InvalidateGridRow(int gridRow) override { invalidatedRows.push_back(gridRow); }
    void InvalidateGridRect(const TRect& cells) override { invalidatedRects.push_back(cells); }
    // Whatever a test stores in gridRowCount; the host has no rows of its own.
    int GridRowCount() const override { return gridRowCount; }
    void RefreshEditor() override { ++editorRefreshes; }
    // The count grows before the hook runs, so a hook that inspects layouts sees the current
    // layout already counted.
    void InternalLayout() override {
        ++layouts;
        if (onLayout) onLayout();
    }
    // Answers -1 for any grid column never given a width, so a test can tell "never set" from a
    // width of 0.
    int GridColWidth(int gridCol) const override {
        auto it = colWidths.find(gridCol);
        return it == colWidths.end() ? -1 : it->second;
    }
    void SetGridColWidth(int gridCol, int width) override { colWidths[gridCol] = width; }
    // Every font gets the same metrics, the ones a test stores in metrics.
    TGridFontMetricsEh FontMetrics(const TCustomFont*) const override { return metrics; }
    bool EditorShown() const override { return editorShown; }
    String EditorText() const override { return editorText; }
    void SelectionChanged() override { ++selectionReports; }
    void ColumnsUpdated() override { ++columnUpdates; }
    void EnsureFooterSum(TColumnEh*) override { ++footerSums; }
    // Only the pointers are kept, for identity checks; the footers they name are being destroyed.
    void FooterDestroying(TColumnFooterEh* footer) override { destroyedFooters.push_back(footer); }
    // Any option change re-lays out the columns, whichever options changed.
    void OptionsChanged(TDBGridOptions) override { core_.RelayoutColumns(); }
    void DataSourceChanging() override { trace += "source "; }
    void LinkActiveChanging(bool active) override { trace += active ? "changing(1) " : "changing(0) "; }
    // The three hooks append one token each, with a trailing space. A link that activates
    // therefore leaves "changing(1) changed(1) " in trace.
    void LinkActiveChanged(bool active) override { trace += active ? "changed(1) " : "changed(0) "; }
    void TitleOrFooterFontChanged() override { ++fontChanges; }
    bool GridAllowsAppend() const override { return allowsAppend; }
    int GridCurrentColumn() const override { return currentColumn; }
    void SetGridCurrentColumn(int index) override { currentColumn = index; }
    // The application's handler, else the data service (as the window grid does).
    void SortMarkingChanged() override {
        if (OnSortMarkingChanged)
            OnSortMarkingChanged(this);
        else
            core_.DefaultApplySorting();
    }
    // The base class handles the notification first, then the core receives every notification as
    // well.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        core_.GridNotification(component, operation);
    }
    // Besides the base class's properties, the core adds its columns property, so columns are read
    // and written with this component in a form description.
    void DefineProperties(TFiler* filer) override {
        TComponent::DefineProperties(filer);
        core_.DefineColumnsProperty(filer);
    }
    // Once every property has been read, the core rebuilds its list of sort-marked columns from
    // the columns just loaded.
    void Loaded() override {
        TComponent::Loaded();
        core_.RebuildSortMarkedColumnList();
    }

    // When left empty, SortMarkingChanged falls back to the core's DefaultApplySorting.
    TNotifyEvent OnSortMarkingChanged;
    TColor color = clWindow;
    TColor fixedColor = clBtnFace;
    std::function<void()> onLayout;
    bool hasWindow = false;
    bool editorShown = false;
    String editorText;
    TGridFontMetricsEh metrics{8, 0, 7};
    int invalidations = 0;
    int layouts = 0;
    int selectionReports = 0;
    int columnUpdates = 0;
    int footerSums = 0;
    int fontChanges = 0;
    String trace;  // the data source and link hooks in order
    std::vector<int> invalidatedColumns;
    std::vector<int> invalidatedRows;
    std::vector<TRect> invalidatedRects;
    int gridRowCount = 0;
    int editorRefreshes = 0;
    std::vector<TColumnFooterEh*> destroyedFooters;
    std::map<int, int> colWidths;
    bool allowsAppend = true;  // the import's answers when its caller gives none
    // -1 until the core calls SetGridCurrentColumn.
    int currentColumn = -1;

private:
    // Declared before font_, so it is built first and destroyed last.
    TDBGridEhCore core_;
    std::unique_ptr<TCustomFont> font_;
};

// A form root that holds test grids read from a description.
class TTestGridFormEh : public TComponent {
    VESTREL_CLASS(TTestGridFormEh, TComponent)
public:
    using TComponent::TComponent;
};

// The static flag makes every later call return at once, so each GridDb can call this without
// registering anything twice.
inline void RegisterTestGridClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterGridColumnClasses();
    RegisterComponentClass<TTestGridEh>();
    RegisterComponentClass<TTestGridFormEh>();
    // The ReadOnly property reads and writes through the core, so a form description can set it on
    // a test grid by name.
    RegisterProperties<TTestGridEh>().Bool(
        "ReadOnly", [](TTestGridEh& g) { return g.Core()->ReadOnly(); },
        [](TTestGridEh& g, bool value) { g.Core()->SetReadOnly(value); });
}

// Eight rows with a field of each kind the columns care about.
inline const char* kGridScript = R"(
CREATE TABLE items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code INTEGER,
    name TEXT(20),
    price FLOAT,
    flag BOOLEAN,
    born DATETIME,
    note LONGTEXT,
    status TEXT(5)
);
INSERT INTO items (code, name, price, flag, born, note, status) VALUES
    (1, 'alpha', 10.5, 1, '2001-02-03 00:00:00', 'first
line', '1'),
    (2, 'bravo', NULL, 0, NULL, NULL, '2'),
    (3, 'charlie', 3, NULL, '1999-12-31 00:00:00', 'x', '3'),
    (4, 'delta', 20, 1, NULL, NULL, 'y'),
    (5, 'echo', 7.25, 0, NULL, NULL, 'Y'),
    (6, 'foxtrot', 1, 1, NULL, NULL, 'N'),
    (7, 'golf', 100, 0, NULL, NULL, NULL),
    (8, 'hotel', 2, 1, NULL, NULL, '9'),
    (9, 'india', 'abc', 0, NULL, NULL, NULL);
)";

// A grid over the items table.
class GridDb {
public:
    // The steps run in order: the classes are registered, the database is built, the session and
    // the id-ordered query are opened, and then the source is made. The data source is given to
    // the grid last, after its query is already open.
    GridDb() {
        RegisterTestGridClasses();
        // The file sits in this fixture's own temporary folder, so fixtures do not share a
        // database.
        path_ = folder_.File("items.mdb");
        dbtest::BuildDatabase(path_, {{"items.sql", kGridScript}});
        session = std::make_unique<dbtest::Session>(path_);
        query = session->query;
        OpenQuery(query, "select * from items order by id");
        source = New<TDataSource>(nullptr);
        source->SetDataSet(query);
        grid = New<TTestGridEh>(nullptr);
        grid->Core()->SetDataSource(source);
    }
    // The grid is freed before the source it shows. The session and then the folder go afterwards,
    // as members are destroyed in reverse declaration order, so the database is closed before its
    // folder is removed.
    ~GridDb() {
        grid->Free();
        if (source) source->Free();
    }
    // Copying is deleted because the destructor frees grid and source; two copies would free them
    // twice.
    GridDb(const GridDb&) = delete;

    // Moves the data set to the row with this id.
    void GoTo(int id) { ASSERT_TRUE(query->Locate("id", Variant(id), 0)) << id; }

    dbtest::TempFolder folder_;
    String path_;
    std::unique_ptr<dbtest::Session> session;
    // Borrowed from the session, which owns it; GridDb never frees it.
    TADOQuery* query = nullptr;
    TDataSource* source = nullptr;
    TTestGridEh* grid = nullptr;
};

}  // namespace gridtest

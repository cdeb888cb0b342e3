// The import's mapping grid walked at random: seeded roads of what a person does in the mapping
// dialog's editable grid (moves by key, Tab and click, the wheel and the scroll bar, the cell editor
// opened by F2, Enter, a click or a typed character, texts typed, the headers' drop-down list, Enter
// and Esc, the title and top-left cells) over mappings of no row, one row, less than a screen and
// several screens, each step sent as real messages to the real dialog. After every step the walk checks what the grid
// paints and what its editor shows against a model of what the person typed and posted, against the
// data set and against the database. The roads found so far are kept below as named cases.
//
// VESTREL_WALK_SEEDS (comma-separated) and VESTREL_WALK_STEPS set a long run, VESTREL_WALK_SHRINK
// shrinks a failing road before it is printed (scripts/import-walk.sh does both).
#include "ImportGridWalk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

class ImportGridWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ImportGridWalk::RegisterClasses(); }
    TScopedApplication app_;
};

std::vector<unsigned> SeedsFromEnvironment(std::vector<unsigned> fallback) {
    const char* text = std::getenv("VESTREL_WALK_SEEDS");
    if (!text || !*text) return fallback;
    std::vector<unsigned> seeds;
    std::istringstream in(text);
    for (String piece; std::getline(in, piece, ',');)
        if (!piece.empty()) seeds.push_back(static_cast<unsigned>(std::stoul(piece)));
    return seeds;
}

int StepsFromEnvironment(int fallback) {
    const char* text = std::getenv("VESTREL_WALK_STEPS");
    return text && *text ? std::atoi(text) : fallback;
}

TEST_F(ImportGridWalkTest, SeededRoadsPaintAndPostWhatWasTyped) {
    const int steps = StepsFromEnvironment(400);
    const bool shrink = std::getenv("VESTREL_WALK_SHRINK") != nullptr;
    for (unsigned seed : SeedsFromEnvironment({1})) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const ImportGridWalk::TOutcome outcome = ImportGridWalk::RunSeed(app_, seed, steps, shrink);
        EXPECT_TRUE(outcome.Failure.empty()) << outcome.Failure << "\nroad: " << outcome.Road;
        std::printf("seed %u: %d steps\n", seed, outcome.StepsRun);
    }
}

// A road from the file VESTREL_WALK_ROAD (as a failing run printed it), shrunk when it fails.
TEST_F(ImportGridWalkTest, ReplaysTheRoadOfAFile) {
    const char* path = std::getenv("VESTREL_WALK_ROAD");
    if (!path || !*path) GTEST_SKIP() << "no VESTREL_WALK_ROAD";
    const std::vector<ImportGridWalk::TStep> road = ImportGridWalk::ParseRoad(FileBytes(HostPath(path)));
    const String failure = ImportGridWalk::RunRoad(app_, road);
    if (failure.empty()) return;
    const std::vector<ImportGridWalk::TStep> shrunk = ImportGridWalk::ShrinkRoad(app_, road);
    ADD_FAILURE() << ImportGridWalk::RunRoad(app_, shrunk) << "\nroad (shrunk): " << ImportGridWalk::RoadText(shrunk);
}

// ---- Roads the walk found, shrunk ----------------------------------------------------------------------------------

// Each road broke an invariant before its fault was mended; the steps are as the walk wrote them
// ("list 37" is a mapping of 9 rows, "list 36" of one, "list 35" of none; keys by their index in the
// walk's table: 1 Down, 8 Tab, 9 Shift+Tab, 12 F2, 13 Enter, 14 Esc; "type 0" types x; "drop" with
// an odd first number closes the list by Esc).
TEST_F(ImportGridWalkTest, RoadsTheWalkFound) {
    const struct {
        const char* name;
        const char* road;
    } roads[] = {
        // F2 on the read-only caption column, then a click on the header cell of the same row: the
        // editor's first text counted as typed, and writing it raised "Dataset not in edit or
        // insert mode".
        {"the editor's first text is not taken for typing", "list 37 0; key 12 8; click 9 11"},
        // A character beyond the basic plane typed into a closed editor: its second half reached
        // the grid after the editor had opened, and was lost.
        {"a character beyond the basic plane opens the editor whole", "list 37 0; key 24 13; type 8 30"},
        // F2 on the read-only column, Shift+Tab to the header column: the hidden editor's read-only
        // state refused every character typed there.
        {"a read-only column left before does not refuse typing", "list 37 0; key 57 1; key 24 13; type 8 30"},
        // Enter in the grid (the editor closed) pressed the default button: the import ran.
        {"Enter in the grid opens the editor, it does not start the import", "list 37 0; key 13 3"},
        // Text typed and written by Enter, then Esc: the dialog's cancel button took the key, the
        // dialog closed, and the row's change was posted on the way out.
        {"Esc after Enter takes back the row's change", "list 36 0; key 8 0; type 0 0; key 13 0; key 14 0"},
        // A character typed into an empty mapping inserted a row with no target.
        {"typing into an empty mapping adds no row", "list 35 0; key 53 29; type 2 20"},
        // Down on the last row appended a row, which the typed text then made a mapping of no target.
        {"Down on the last row adds no row", "list 36 0; key 1 0; type 0 0; key 1 0"},
        // "个人" completed to a header, "ễ" typed over the completed tail, the headers' list dropped,
        // three entries down, Esc: the list put back the completion typed over, a header the person
        // never chose.
        {"Esc in the headers' list puts back the text typed",
         "list 58 0; key 9 27; type 11 56; click 55 56; key 8 35; type 52 25; type 38 22; drop 61 11"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        const String failure = ImportGridWalk::RunRoad(app_, ImportGridWalk::ParseRoad(r.road));
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

}  // namespace

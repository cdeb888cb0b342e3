// The person grid walked at random: seeded roads of what a person does in the person window (clicks,
// Ctrl+ and Shift+clicks, titles, keys, the wheel and the scroll bar, the top-left cell, copy, delete,
// F5, the category tree, the quick search, a column resize, a double click into the person dialog,
// Ctrl+A), each step sent as real messages to the real window. After every step the walk checks what
// the grid paints (read back from its drawing: the texts and the pixels of the indicator column)
// against a model of what the person chose, against the data set and against the database. A failing
// road is printed step by step; the roads found so far are kept below as named cases.
//
// VESTREL_WALK_SEEDS (comma-separated) and VESTREL_WALK_STEPS set a long run, VESTREL_WALK_SHRINK
// shrinks a failing road before it is printed (scripts/grid-walk.sh does both).
#include "PersonGridWalk.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PersonGridWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PersonGridWalk::RegisterClasses(); }
    TScopedApplication app_;
};

std::vector<unsigned> SeedsFromEnvironment(std::vector<unsigned> fallback) {
    const char* text = std::getenv("VESTREL_WALK_SEEDS");
    if (!text || !*text) return fallback;
    std::vector<unsigned> seeds;
    for (const String& piece : PersonGridWalk::Split(text, ",")) seeds.push_back(static_cast<unsigned>(std::stoul(piece)));
    return seeds;
}

int StepsFromEnvironment(int fallback) {
    const char* text = std::getenv("VESTREL_WALK_STEPS");
    return text && *text ? std::atoi(text) : fallback;
}

TEST_F(PersonGridWalkTest, SeededRoadsKeepWhatIsShownWhatIsActedOn) {
    const int steps = StepsFromEnvironment(500);
    for (unsigned seed : SeedsFromEnvironment({1, 2, 3, 4})) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const PersonGridWalk::TOutcome outcome = PersonGridWalk::RunSeed(app_, seed, steps);
        EXPECT_TRUE(outcome.Failure.empty()) << outcome.Failure << "\nroad:\n" << outcome.Road;
        std::printf("seed %u: %d steps\n", seed, outcome.StepsRun);
    }
}

// A road from the file VESTREL_WALK_ROAD (as a failing run printed it), shrunk when it fails and
// VESTREL_WALK_SHRINK is set: the way to a named case. Without the file there is nothing to do.
TEST_F(PersonGridWalkTest, ReplaysTheRoadOfAFile) {
    const char* path = std::getenv("VESTREL_WALK_ROAD");
    if (!path || !*path) GTEST_SKIP() << "no VESTREL_WALK_ROAD";
    const std::vector<PersonGridWalk::TStep> road = PersonGridWalk::ParseRoad(FileBytes(HostPath(path)));
    const String failure = PersonGridWalk::RunRoad(app_, road);
    if (failure.empty()) return;
    if (!std::getenv("VESTREL_WALK_SHRINK")) {
        ADD_FAILURE() << failure;
        return;
    }
    const std::vector<PersonGridWalk::TStep> shrunk = PersonGridWalk::ShrinkRoad(app_, road);
    ADD_FAILURE() << PersonGridWalk::RunRoad(app_, shrunk) << "\nroad (shrunk):\n" << PersonGridWalk::RoadText(shrunk);
}

// ---- Roads the walk found, shrunk ----------------------------------------------------------------------------------

// Each road broke an invariant before its fault was mended; the steps are as the walk wrote them.
TEST_F(PersonGridWalkTest, RoadsTheWalkFound) {
    const struct {
        const char* name;
        const char* road;
    } roads[] = {
        // Shift+PageDown anchors an extension; the category list replaces the rows (and clears the
        // selection); a Shift+click then must extend from the current row, not from the old anchor.
        {"a Shift+click after the list was read again anchors at the current row",
         "key 3 39; tree 23 61; shift-click 27 37"},
        // Select-all, then Ctrl+click: only the clicked row leaves the selection.
        {"a Ctrl+click after select-all takes only that row out", "top-left 25 27; ctrl-click 1 18"},
        // Shift+End selects to the end; orders scatter the rows; a Shift+click then selects the
        // rows shown between the anchor and the click.
        {"a Shift+click after reordering selects the range shown",
         "title 62 46; key 61 13; title 21 11; title 7 45; title 41 24; shift-click 51 33"},
        // A category of one person, its delete, then Shift+Ctrl+End on the empty list.
        {"a Shift move on an empty list selects nothing", "tree 14 46; delete 38 13; key 47 63"},
        // Ctrl+click sets the anchor, the wheel moves the current record, Shift+click extends.
        {"a Shift+click after the wheel selects from the anchor", "ctrl-click 29 55; wheel 25 23; shift-click 26 13"},
        // A click, the scroll bar moves the current record a page on, Shift+PageDown extends from
        // the clicked row: the rows between stay selected.
        {"a Shift+PageDown after the scroll bar keeps the rows from the anchor",
         "click 62 45; scroll-bar 47 46; key 41 43"},
        // A Ctrl+click anchors, an order puts the anchor just above the last row, the scroll bar
        // moves to the last row; Shift+Ctrl+End there selects the anchor and the last row.
        {"a Shift+Ctrl+End on the last row selects from the anchor to it",
         "tree 63 30; title 11 18; title 13 45; title 2 18; ctrl-click 32 46; title 60 39; scroll-bar 8 22; key 55 25"},
        // Two Ctrl+clicks leave an anchor that unselects; the top-left cell selects everything; a
        // Shift move then starts its own extension instead of unselecting from the old anchor.
        {"a Shift move after select-all starts a new extension",
         "ctrl-click 0 0; ctrl-click 0 0; top-left 0 0; key 1 1"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        const String failure = PersonGridWalk::RunRoad(app_, PersonGridWalk::ParseRoad(r.road));
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

}  // namespace

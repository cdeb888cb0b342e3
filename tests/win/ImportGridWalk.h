// A random walk over the workbook import's mapping dialog, for the walk tests: a road is a list of
// steps a person takes in the dialog's editable grid (each replayable by its text), a world is the
// program logged in over a scratch copy of the shipped database with a mapping list of a chosen
// length, the dialog opened on a workbook; after every step the walk checks what the grid paints
// and what its cell editor shows against its model of what the person typed and posted, the data
// set and the database.
#pragma once

#include "AppTestSupport.h"
#include "TestControls.h"

#include <vector>

namespace ImportGridWalk {

enum class TStepKind { List, Key, Type, Click, Wheel, ScrollBar, Title, TopLeft, Drop };

// One step. `A` and `B` pick among what the dialog offers when the step runs (a key, a text, a row
// and a column ...), taken modulo what there is, so that a shortened road still means something. A
// road starts with a List step (the mapping's length: none, one, a screen, several screens).
struct TStep {
    TStepKind Kind;
    int A = 0;
    int B = 0;
};

String StepText(const TStep& step);
// The steps of a road written one per line (or separated by ';') as StepText writes them.
std::vector<TStep> ParseRoad(const String& text);
String RoadText(const std::vector<TStep>& road);

struct TOutcome {
    int StepsRun = 0;
    String Failure;  // empty when every step kept every invariant
    String Road;     // the failing road (shrunk when asked)
};

void RegisterClasses();
// Walks `steps` random steps of `seed` in roads of a fresh world each; on a failure the road is
// shrunk to its shortest failing form when `shrink` is set.
TOutcome RunSeed(TScopedApplication& app, unsigned seed, int steps, bool shrink);
// Runs `road` in a fresh world; the first broken invariant, or empty.
String RunRoad(TScopedApplication& app, const std::vector<TStep>& road);
// The shortest road found that still fails (its List step kept, other steps dropped).
std::vector<TStep> ShrinkRoad(TScopedApplication& app, std::vector<TStep> road);

}  // namespace ImportGridWalk

// A random walk over the person window, for the walk tests: a road is a list of steps a person takes
// (each replayable by its text), a world is the program logged in over a scratch copy of the shipped
// database with some persons added, and after every step the walk checks what the grid paints
// against its model of the person's choice, the data set and the database.
#pragma once

#include "AppTestSupport.h"
#include "TestControls.h"

#include <random>
#include <vector>

namespace PersonGridWalk {

enum class TStepKind {
    Click, CtrlClick, ShiftClick, DoubleClick, Title, Key, TopLeft, Copy, Delete, F5, Wheel, ScrollBar, Tree,
    Search, Resize, CtrlA, AddPersons
};

// One step. `A` and `B` pick among what the window offers when the step runs (a row, a column, a key,
// an answer ...), taken modulo what there is, so that a shortened road still means something.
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
    String Road;     // the failing road, shrunk
};

void RegisterClasses();
// Walks `steps` random steps of `seed` (in roads of a fresh world each, so that no world runs out of
// persons); on a failure the road is shrunk to its shortest failing form.
TOutcome RunSeed(TScopedApplication& app, unsigned seed, int steps);
// Runs `road` in a fresh world; the first broken invariant, or empty.
String RunRoad(TScopedApplication& app, const std::vector<TStep>& road);

// The shortest road found that still fails (steps dropped, each candidate run in a fresh world).
std::vector<TStep> ShrinkRoad(TScopedApplication& app, std::vector<TStep> road);

std::vector<String> Split(const String& text, const String& separator);

}  // namespace PersonGridWalk

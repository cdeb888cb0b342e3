// What the benchmarks that drive the running program's windows share: a clock, the message pump,
// a command timed to the end of the repaint it caused, and the script that grows the shipped
// database to a number of persons.
#pragma once

#include "SysUtils.h"

#include <functional>

namespace ProgramWindowsBench {

double NowMs();
// Dispatches every message that is waiting.
void Pump();
// The command, then the repaint it caused, until nothing is left to do (milliseconds).
double Measure(const std::function<void()>& command);
double BestOf(int repeats, const std::function<void()>& command);
// Persons added after the shipped ones, up to `persons` in all.
String GrowScript(int persons);

}  // namespace ProgramWindowsBench

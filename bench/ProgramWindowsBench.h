// What the benchmarks that drive the running program's windows share: a clock, the message pump,
// a command timed to the end of the repaint it caused, the script that grows the shipped
// database to a number of persons, and the program's start and Admin's login.
#pragma once

#include "SysUtils.h"

#include <filesystem>
#include <functional>

class TFrm_Custom;

namespace ProgramWindowsBench {

double NowMs();
// Dispatches every message that is waiting.
void Pump();
// The command, then the repaint it caused, until nothing is left to do (milliseconds).
double Measure(const std::function<void()>& command);
double BestOf(int repeats, const std::function<void()>& command);
// Persons added after the shipped ones, up to `persons` in all.
String GrowScript(int persons);
// Copies the shipped database into FOLDER/DataBase, grown to `persons`, and starts the program's
// classes, main window and data module on it. False (said on stderr under `who`) when it does not open.
bool StartProgramOnACopy(const std::filesystem::path& shipped, const std::filesystem::path& folder, int persons,
                         const char* who);
// Logs Admin in and shows the main window; its person window, or null (said on stderr).
TFrm_Custom* LogInAsAdmin(const char* who);

}  // namespace ProgramWindowsBench

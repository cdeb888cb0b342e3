// The status bar's count of the person list, for the units that change the list without the person
// window's header (the person dialog: its button edit and the person grid share enumerator names).
#pragma once

// "当前共有 N 条个人记录" for the rows the person list now shows; nothing while the person window
// is closed.
void ShowPersonCount();

// The e-mail dialog's own texts (UTF-8), compared byte for byte by the tests.
#pragma once

namespace EmailTexts {

inline constexpr const char* Caption = "导出客户电子信箱";
// The caption while walking: Caption + CounterOpen + the count + CounterClose.
inline constexpr const char* CounterOpen = "( ";
inline constexpr const char* CounterClose = " )";
inline constexpr const char* NameEmpty = "文件名不能为空!";
inline constexpr const char* Warning = "警告";
inline constexpr const char* DateFormat = "yyyy-mm-dd";
// The written file that the shell cannot open: OpenFailedHead + the file name + OpenFailedNoProgram
// (no program for its kind) or OpenFailedCode + the shell's code + OpenFailedCodeEnd.
inline constexpr const char* OpenFailedHead = "文件";
inline constexpr const char* OpenFailedNoProgram = "已建立，但没有打开：系统中没有打开这类文件的程序。";
inline constexpr const char* OpenFailedCode = "已建立，但系统没能打开它（错误 ";
inline constexpr const char* OpenFailedCodeEnd = "）。";

}  // namespace EmailTexts

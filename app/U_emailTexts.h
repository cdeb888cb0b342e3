// The e-mail dialog's own texts (UTF-8), compared byte for byte by the tests.
#pragma once

namespace EmailTexts {

inline constexpr const char* Caption = "导出客户电子信箱";
// The caption while walking: Caption + CounterOpen + the count + CounterClose.
inline constexpr const char* CounterOpen = "( ";
inline constexpr const char* CounterClose = " )";
inline constexpr const char* NameEmpty = "文件名不能为空!";
// A name that is not a plain file name of the Export folder.
inline constexpr const char* NameHasReservedCharacter =
    "文件名只能是一个文件的名字，不能包含下列字符：\\ / : * ? \" < > |，也不能包含制表符等控制字符。";
inline constexpr const char* NameOnlyDots = "文件名不能只由点号组成。";
inline constexpr const char* NameEndsWithDot = "文件名不能以点号结尾。";
// NameIsDeviceHead + the name + NameIsDeviceTail.
inline constexpr const char* NameIsDeviceHead = "“";
inline constexpr const char* NameIsDeviceTail = "”是系统保留给设备的名称，不能用作文件名。";
inline constexpr const char* NameTooLong = "文件名太长，最多80个字符。";
inline constexpr const char* Warning = "警告";
inline constexpr const char* DateFormat = "yyyy-mm-dd";
// The written file that the shell cannot open: OpenFailedHead + the file name + OpenFailedNoProgram
// (no program for its kind) or OpenFailedCode + the shell's code + OpenFailedCodeEnd.
inline constexpr const char* OpenFailedHead = "文件";
inline constexpr const char* OpenFailedNoProgram = "已建立，但没有打开：系统中没有打开这类文件的程序。";
inline constexpr const char* OpenFailedCode = "已建立，但系统没能打开它（错误 ";
inline constexpr const char* OpenFailedCodeEnd = "）。";

}  // namespace EmailTexts

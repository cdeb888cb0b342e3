// The main window's own texts (UTF-8), compared byte for byte by the tests.
#pragma once

namespace MainTexts {

// The clock in status panel 3: the date and time, then two blanks and the weekday in brackets.
inline constexpr const char* ClockFormat = "yyyy年mm月dd日 hh时nn分ss秒";
inline constexpr const char* WeekdayOpen = "  [";
inline constexpr const char* WeekdayClose = "]";
// By the platform's day-of-week number: 1 Sunday ... 7 Saturday.
inline constexpr const char* Weekdays[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

// The person list of the tool bar's command, before and after the owner condition.
inline constexpr const char* PersonListSql = "Select * from Custom";
inline constexpr const char* PersonListOwnerSql = "Select * from Custom where F_User=";

}  // namespace MainTexts

namespace MainTexts {

// Compaction.
inline constexpr const char* CompactSucceeded = "压缩数据库成功!";
inline constexpr const char* CompactFailed = "压缩数据库失败!";
inline constexpr const char* ShippedDatabase = "DataBase\\Custom.mdb";

// The shell's commands: documents and programs beside the program, and two of the system's.
inline constexpr const char* HelpFile = "Help.chm";
inline constexpr const char* CalendarFile = "wnl.htm";
inline constexpr const char* IdCardProgram = "idn.exe";
inline constexpr const char* SearchProgram = "search.exe";
inline constexpr const char* Calculator = "CALC.EXE";
inline constexpr const char* Notepad = "Notepad.exe";

// Deletes.
inline constexpr const char* NotYourPerson = "不是你的客户，你没有权限删除！";
inline constexpr const char* DeletePersonQuestion = "确定要删除个人记录吗！";
inline constexpr const char* DeletePersonFailed = "删除记录失败!";
// Shown under the failed person when another operator changed or deleted the person after the list
// was read (the list is read again).
inline constexpr const char* PersonChangedByOther = "这个人已被其他操作员修改，没有删除。列表已刷新，请核对后再删除。";
inline constexpr const char* PersonGoneByOther = "这个人已被其他操作员删除。列表已刷新。";
// A delete of many persons stopped at a failure of the database file: what was not done.
inline constexpr const char* DeleteNoneDoneHead = "选中的 ";
inline constexpr const char* DeleteNoneDoneTail = " 个个人记录都没有删除。";
inline constexpr const char* DeleteSomeDoneHead = "已删除 ";
inline constexpr const char* DeleteSomeDoneMiddle = " 个个人记录，其余 ";
inline constexpr const char* DeleteSomeDoneTail = " 个没有删除。";
// The window of a long delete: its caption, "正在删除个人记录：" + done + " / " + total, the button.
inline constexpr const char* DeleteProgressCaption = "删除个人记录";
inline constexpr const char* DeleteProgressHead = "正在删除个人记录：";
inline constexpr const char* DeleteProgressMiddle = " / ";
inline constexpr const char* DeleteProgressTail = "（按 Esc 停止）";
inline constexpr const char* StopButton = "停止";
inline constexpr const char* NotYourContact = "不是你的联系人，你没有权限删除！";
inline constexpr const char* DeleteContactQuestion = "你确定要删除该联系人吗！";
inline constexpr const char* NotYourSchedule = "不是你的联系活动，你没有权限删除！";
inline constexpr const char* DeleteScheduleQuestion = "您确定要删除这条联系活动记录吗？";
inline constexpr const char* DeleteGoodsQuestion = "您确定要删除这条商品记录吗？";
inline constexpr const char* DeleteGoodsFailed = "删除商品记录失败!";
inline constexpr const char* DeleteBillQuestion = "你确定要删除这条单据吗？";
inline constexpr const char* DeleteBillFailed = "删除记录失败!";
inline constexpr const char* Warning = "警告";
inline constexpr const char* WarningWithBlank = "警告 ";

}  // namespace MainTexts

namespace MainTexts {

// The workbook export.
inline constexpr const char* ExportNotShown = "数据没有显示不能导出成Excel文件!";
inline constexpr const char* ExportNoRows = "没有数据,不能导出成Excel文件!";
inline constexpr const char* ExcelFilter = "EXCEL文件(*.xls)|*.xls";
// The question after the export: ExportDoneOpen + the file name + ExportDoneOpenEnd.
inline constexpr const char* ExportDoneOpen = "文件";
inline constexpr const char* ExportDoneOpenEnd = "已建立，是否打开文件？";
// A list longer than a workbook holds: ExportTooManyHead + the rows listed + ExportTooManyMiddle +
// the most rows a workbook takes + ExportTooManyTail.
inline constexpr const char* ExportTooManyHead = "列表中有 ";
inline constexpr const char* ExportTooManyMiddle = " 条个人记录，一个Excel文件最多只能存放 ";
inline constexpr const char* ExportTooManyTail = " 条。请先用查询或个人分类缩小列表，再导出。";
// Texts cut to a cell's length: ExportCutHead + the number of cells + ExportCutTail.
inline constexpr const char* ExportCutHead = "有 ";
inline constexpr const char* ExportCutTail = " 个单元格的文字超过了Excel单元格能存放的长度，只导出了前面的部分。";
// Texts with characters outside GBK: ExportLostHead + the number of cells + ExportLostTail.
inline constexpr const char* ExportLostHead = "有 ";
inline constexpr const char* ExportLostTail =
    " 个单元格含有GBK编码以外的字符（例如韩文或表情符号），Excel文件存不下这些字符，它们导出成了“?”。";
// A file the shell cannot open: OpenFailedHead + the file name + OpenFailedNoProgram (no program for
// its kind) or OpenFailedCode + the shell's code + OpenFailedCodeEnd.
inline constexpr const char* OpenFailedHead = "文件";
inline constexpr const char* OpenFailedNoProgram = "已建立，但没有打开：系统中没有打开这类文件的程序。";
inline constexpr const char* OpenFailedCode = "已建立，但系统没能打开它（错误 ";
inline constexpr const char* OpenFailedCodeEnd = "）。";

}  // namespace MainTexts

// The person dialog's own texts (UTF-8), compared byte for byte by the tests.
#pragma once

namespace AddCustTexts {

inline constexpr const char* NewCaption = "新增个人信息";
inline constexpr const char* EditCaption = "编辑个人信息";
inline constexpr const char* MessageCaption = "提醒";

inline constexpr const char* CodeEmpty = "个人编号不能为空!";
inline constexpr const char* NameEmpty = "个人名称不能为空!";
inline constexpr const char* CodeTaken = "个人编号有重复!";
inline constexpr const char* NameTaken = "个人名称有重复!";
// Heads the list of values too long for their columns (one line each follows).
inline constexpr const char* TooLongHead = "下列内容超过了允许的长度，个人信息没有保存：";

// A save or delete refused because another operator (another copy of the program on the same
// database) changed or deleted the person after the list was read; the list is read again.
inline constexpr const char* ChangedByOther =
    "已被其他操作员修改，您的修改没有保存。\n列表和对话框已刷新为数据库中现在的内容，请核对后重新修改。";
inline constexpr const char* DeletedByOther = "已被其他操作员删除，您的修改没有保存。\n列表已刷新。";
// Changed so that the list no longer holds the person (the dialog closes).
inline constexpr const char* ChangedAwayByOther = "已被其他操作员修改，您的修改没有保存。\n列表已刷新。";
// A new number refused: another person holds the old one, and its linked rows cannot be told apart.
inline constexpr const char* NumberSharedHead = "还有其他个人的编号也是";
inline constexpr const char* NumberSharedTail =
    "，这个编号下的联系人、联系活动和账单分不清属于谁，所以不能修改个人编号。个人信息没有保存。";

// The category picker opened from the category field.
inline constexpr const char* CategoryTable = "Cust_Category";
inline constexpr const char* CategoryCaption = "个人分类";

// Config.ini.
inline constexpr const char* FormConfigSection = "FormConfig";
inline constexpr const char* AutoCodeKey = "AutoCode";
inline constexpr const char* LoginSection = "login";
inline constexpr const char* CategoryKey = "Category";
inline constexpr const char* CategoryCodeKey = "CateCode";

}  // namespace AddCustTexts

// The data module's own texts (UTF-8), compared byte for byte by the tests.
#pragma once

namespace DataTexts {

// The failed connection's question (the trailing blank belongs to it) and its caption.
inline constexpr const char* ConnectFailed = "连接数据库失败,您要连接本机数据库吗! ";
inline constexpr const char* ConnectFailedCaption = "vidaze";

// A setting that cannot be written to Config.ini (said once per run; the program goes on).
inline constexpr const char* SettingNotSavedHead = "设置不能保存到文件“";
inline constexpr const char* SettingNotSavedTail = "”：这个文件或它所在的文件夹不能写入。程序照常运行，只是这项设置没有记住。";
inline constexpr const char* SettingNotSavedCaption = "提示";

}  // namespace DataTexts

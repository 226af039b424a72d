// What QEXPolicy.exe says, line by line, in its output and the install log
// (code page 936, like every text of the client).
#pragma once

namespace qex::policy::text {

// Lines ending in a space are prefixes, so text appended after them stays a separate word.
inline constexpr char kWritten[] = "已写入浏览器策略 ";
inline constexpr char kAlreadyThere[] = "已有此项，未重复写入 ";
inline constexpr char kRemoved[] = "已删除浏览器策略 ";
inline constexpr char kNotOursAnyMore[] = "此项已被他人修改，保留 ";
inline constexpr char kRenumbered[] = "他人设置的项依次前移 ";
// A complete line on its own, with nothing appended.
inline constexpr char kNothingRecorded[] = "没有本程序写入过的浏览器策略";
inline constexpr char kIgnoredEntry[] = "不是网页来源，已忽略：";
inline constexpr char kNoOrigins[] = "没有设置允许签章的网页（wsconfig.ini [BRIDGE] ORIGINS），不写浏览器策略";
inline constexpr char kNoValidOrigin[] = "允许签章的网页列表中没有有效的网页来源，不写浏览器策略";
// Tells the user which browsers read which of the written policy values, and that the browser must
// be restarted.
inline constexpr char kWhereItWorks[] =
    "生效范围：Chrome 和 Edge（Edge 140 起读取 LocalNetworkAccessAllowedForUrls，146 起读取 "
    "LoopbackNetworkAllowedForUrls 和 LocalNetworkAccessIpAddressSpaceOverrides），Firefox 读取 "
    "LocalNetworkAccess/SkipDomains；请重启浏览器";
// Names both ways back: uninstalling the client, or running the remove command in the install
// folder.
inline constexpr char kHowToUndo[] = "撤销：卸载签章客户端，或在安装文件夹中运行 QEXPolicy.exe remove";

// Error lines start with the word for error; those ending in a space take a name after them.
inline constexpr char kReadFailed[] = "错误：无法读取注册表 ";
inline constexpr char kWriteFailed[] = "错误：无法写入注册表 ";
inline constexpr char kRemoveFailed[] = "错误：无法删除注册表值 ";
inline constexpr char kRenumberFailed[] = "错误：无法前移注册表值 ";
inline constexpr char kKeyRemoveFailed[] = "错误：无法删除注册表键 ";
// Says that nothing was removed when the record could not be used.
inline constexpr char kRecordDamaged[] = "错误：记录文件 QEXPolicy.rec 已损坏，未删除任何浏览器策略";
inline constexpr char kRecordWriteFailed[] = "错误：无法写入记录文件 QEXPolicy.rec";
// Follows apply's order: values written earlier must be gone before new ones are written.
inline constexpr char kApplyStopped[] = "错误：未能删除以前写入的浏览器策略，不写新的策略";
inline constexpr char kRolledBack[] = "本次写入的浏览器策略已撤回";

}  // namespace qex::policy::text

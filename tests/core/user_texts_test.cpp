// The texts the user reads, as the program holds them: each must be the
// code page 936 form of its wording, since every window, status line and
// message box takes them through the ANSI calls. Samples of every texts
// header of the client and the control (the Wine tests read texts back from
// the running program, from their own table); the wording is the one a
// user sees, converted here by the system's own converter, never typed as
// bytes.
#include <gtest/gtest.h>

#include <string>

#include "core/shell_texts.h"
#include "core/texts.h"
#include "dialogs/dialog_texts.h"
#include "glyphon/texts.h"
#include "handwriting/hw_texts.h"
#include "login/login_texts.h"
#include "service/service_texts.h"
#include "token/token_texts.h"

#ifdef _WIN32
#include "core/win/code_page.h"
#else
#include <iconv.h>
#endif

namespace qex {
namespace {

struct UserText {
    const char* name;
    const char* held;     // what the program holds
    const char* wording;  // what the user reads, in UTF-8
};

// A few texts of each header, chosen for what an encoding fault would hit:
// fullwidth punctuation (，：！), ASCII inside Chinese, digits, blanks and dots.
// The rest of each header is compiled the same way, so the samples stand
// for it; the Wine tests read many more back from the running program.
const UserText kTexts[] = {
    // core/texts.h
    {"kAppCaption", text::kAppCaption, u8"QEX电子签章"},
    {"kOriginRefused", text::kOriginRefused, u8"本网页未获准使用签章客户端签章，请联系系统管理员"},
    {"kOriginsIgnored", text::kOriginsIgnored, u8"允许签章的网页名单中有无法识别的条目，已忽略："},
    // core/shell_texts.h
    {"kAlreadyRunning", text::kAlreadyRunning, u8"程序已经启动，不能重复运行！"},
    {"kTitleLoggedIn", text::kTitleLoggedIn, u8"当前状态：已登录"},
    {"kTrayTipLoggedOut", text::kTrayTipLoggedOut, u8"未登录，不可签章"},
    // login/login_texts.h
    {"kLoadDigestModuleFailed", text::kLoadDigestModuleFailed, u8"加载动态库 QEXMultiCACryptModule.dll 失败！"},
    {"kVisitThisAddress", text::kVisitThisAddress, u8"若未能自动打开电子签章网页，请访问以下网址："},
    // token/token_texts.h
    {"kNoUsbKey", text::kNoUsbKey, u8"没有发现USBKEY"},
    {"kKeyPinFailed", text::kKeyPinFailed, u8"认证USBKEY失败"},
    // dialogs/dialog_texts.h
    {"kPinTooShort", text::kPinTooShort, u8"密码长度不小于6位"},
    {"kUrlPlaceholder", text::kUrlPlaceholder, u8"这里显示帮助页面的URL"},
    // handwriting/hw_texts.h
    {"hw::kRefused", hw::text::kRefused, u8"非法参数调用，请重新登录！"},
    {"hw::kCaptured", hw::text::kCaptured, u8"录入手写签名图像成功"},
    // service/service_texts.h (a format: %d is the bound in seconds)
    {"kServiceNoAnswer", text::kServiceNoAnswer, u8"签章服务器%d秒内没有应答，已放弃本次请求"},
    // glyphon/texts.h
    {"glyphon::kDecodeError", glyphon::text::kDecodeError, u8"生成二维码错误，请取消后重试或联系管理员"},
};

// The bytes the program must hold for `utf8`: its code page 936 form (in
// the sanitizer tree, whose compiler keeps literals in UTF-8, the wording
// itself).
std::string Expected(const std::string& utf8) {
#if defined(QEX_UTF8_LITERALS)
    return utf8;
#elif defined(_WIN32)
    bool exact = false;
    const std::string gbk = win::FromWide(win::ToWide(utf8, CP_UTF8), 936, &exact);
    return exact ? gbk : std::string("<not in code page 936>");
#else
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
    std::string in = utf8, out(in.size() * 2 + 4, '\0');
    char* src = &in[0];
    char* dst = &out[0];
    size_t left = in.size(), room = out.size();
    const size_t rc = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || left != 0) return "<not in code page 936>";
    out.resize(out.size() - room);
    return out;
#endif
}

TEST(UserTexts, AreTheCodePage936FormOfTheirWording) {
    for (const UserText& t : kTexts) {
        EXPECT_EQ(Expected(t.wording), std::string(t.held)) << t.name;
    }
}

#if !defined(QEX_UTF8_LITERALS)
// The comparison above means something only if the converter really
// converts: four Chinese characters are eight bytes in code page 936.
TEST(UserTexts, TheConverterGivesCodePage936) {
    const std::string gbk = Expected(u8"电子签章");
    EXPECT_EQ(8u, gbk.size()) << gbk;
    EXPECT_NE(std::string(u8"电子签章"), gbk);
}
#endif

}  // namespace
}  // namespace qex

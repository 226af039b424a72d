// QEXPolicy.exe: the browser policies that let the pages listed in the
// wsconfig.ini beside it reach the client (browser_policy.h).
//
//   QEXPolicy.exe apply  [--log <file>]   remove what an earlier run wrote,
//                                         then write the values for
//                                         [BRIDGE] ORIGINS and record them
//   QEXPolicy.exe remove [--log <file>]   remove exactly what was recorded
//
// What it did goes to standard output and, with --log, is appended to the
// file (code page 936). Exit code 0 done, 1 failed (the output says what),
// 2 wrong command line. A GUI program without a window, so that installers
// that start it flash no console.
#include "core/win/win32.h"
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/install_settings.h"
#include "core/win/owners.h"
#include "core/win/win_platform.h"
#include "installer/policy/browser_policy.h"
#include "installer/policy/win_policy_registry.h"

namespace {

constexpr char kConfigFile[] = "wsconfig.ini";
constexpr char kRecordFile[] = "QEXPolicy.rec";
constexpr char kUsage[] = "usage: QEXPolicy.exe apply|remove [--log <file>]";
constexpr char kApplyTitle[] = "浏览器策略（QEXPolicy.exe apply）：";
constexpr char kRemoveTitle[] = "浏览器策略（QEXPolicy.exe remove）：";
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string Narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return args;
    for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
    LocalFree(argv);
    return args;
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\'));
}

// Standard output is whatever the caller gave (a pipe of the installer's);
// a GUI program started from Explorer has none, and that is fine.
void Output(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool AppendToLog(const std::string& path, const std::string& text) {
    qex::win::UniqueFile f(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD written = 0;
    return WriteFile(f.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

int Run() {
    const std::vector<std::string> args = Arguments();
    std::string log;
    const bool withLog = args.size() == 3 && args[1] == "--log" && !args[2].empty();
    if (withLog) log = args[2];
    if ((args.size() != 1 && !withLog) || (args[0] != "apply" && args[0] != "remove")) {
        Output(std::string(kUsage) + "\r\n");
        return kExitUsage;
    }
    const std::string folder = ProgramFolder();
    qex::policy::WinPolicyRegistry registry;
    qex::policy::FileRecordStore store(folder + "\\" + kRecordFile);
    qex::policy::Outcome outcome;
    std::string text;
    if (args[0] == "apply") {
        qex::WinProfileReader profile;
        const std::string origins = qex::ReadBridgeOrigins(profile, folder + "\\" + kConfigFile);
        outcome = qex::policy::Apply(registry, store, origins);
        text = std::string(kApplyTitle) + "\r\n";
    } else {
        outcome = qex::policy::RemoveRecorded(registry, store);
        text = std::string(kRemoveTitle) + "\r\n";
    }
    for (const std::string& line : outcome.lines) text += "  " + line + "\r\n";
    Output(text);
    if (withLog && !AppendToLog(log, text)) outcome.ok = false;
    return outcome.ok ? 0 : kExitFailed;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return Run(); }

// Custom actions of QEXTivara.msi (the Binary table's qexmsica.dll):
//   QexCheckVendor      immediate, after CostFinalize: looks for the vendor's
//                       pieces where Windows will look when the client starts;
//                       with a user interface, asks whether to go on when one
//                       is missing (as the setup program does); a silent
//                       install goes on and its log names them.
//   QexWriteInstallLog  deferred, in the system's context: writes that report
//                       to install.log in the install folder.
// Texts are code page 936, through the ANSI calls, like the client's.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>

#include "installer/msi/vendor_search.h"

namespace {

std::string Property(MSIHANDLE install, const char* name) {
    char small[1] = {};
    DWORD size = 0;
    if (MsiGetPropertyA(install, name, small, &size) != ERROR_MORE_DATA) return std::string();
    std::string value(size + 1, '\0');
    size += 1;
    if (MsiGetPropertyA(install, name, &value[0], &size) != ERROR_SUCCESS) return std::string();
    value.resize(size);
    return value;
}

int Message(MSIHANDLE install, INSTALLMESSAGE kind, const std::string& text) {
    MSIHANDLE record = MsiCreateRecord(0);
    if (!record) return 0;
    MsiRecordSetStringA(record, 0, text.c_str());
    const int answer = MsiProcessMessage(install, kind, record);
    MsiCloseHandle(record);
    return answer;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

extern "C" UINT __stdcall QexCheckVendor(MSIHANDLE install) {
    const std::string installDir = Property(install, "INSTALLDIR");
    std::string path(32767, '\0');
    path.resize(GetEnvironmentVariableA("PATH", &path[0], static_cast<DWORD>(path.size())));
    const auto folders = qex::installer::SearchFolders(installDir, Property(install, "SystemFolder"),
                                                       Property(install, "WindowsFolder"), path);
    const auto report = qex::installer::FindVendorPieces(folders, FileExists);
    const std::string log = Property(install, "ProductName") + " " + Property(install, "QEXPRODUCTVERSION") +
                            "\r\n安装文件夹: " + installDir + "\r\n" + report.log;
    Message(install, INSTALLMESSAGE_INFO, "QexCheckVendor: " + log);
    if (!report.missing.empty()) {
        std::string list;
        for (const std::string& named : report.missing) list += "\r\n    " + named;
        const int answer = Message(
            install, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_WARNING | MB_YESNO | MB_ICONEXCLAMATION),
            "在安装文件夹、系统文件夹和 PATH 中没有找到以下厂商组件：" + list +
                "\r\n\r\n没有它们签章客户端不能启动或不能登录。请另行安装USBKEY驱动和摘要模块"
                "（可以在安装本程序之后安装）。\r\n\r\n是否继续安装？");
        if (answer == IDNO) return ERROR_INSTALL_USEREXIT;
    }
    // The deferred action's data: the folder on the first line, then the log.
    MsiSetPropertyA(install, "QexWriteInstallLog", (installDir + "\n" + log).c_str());
    return ERROR_SUCCESS;
}

extern "C" UINT __stdcall QexWriteInstallLog(MSIHANDLE install) {
    const std::string data = Property(install, "CustomActionData");
    const std::string::size_type newline = data.find('\n');
    if (newline == std::string::npos) return ERROR_SUCCESS;
    std::string file = data.substr(0, newline);
    if (!file.empty() && file.back() != '\\') file += '\\';
    file += "install.log";
    const std::string text = data.substr(newline + 1);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = h != INVALID_HANDLE_VALUE &&
                    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // The log is for the administrator; the installation does not depend on it.
    if (!ok) Message(install, INSTALLMESSAGE_INFO, "QexWriteInstallLog: cannot write " + file);
    return ERROR_SUCCESS;
}

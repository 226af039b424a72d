; QEXTivara-setup.exe: the seal client, Glyphon.ocx and the settings files.
;
; Built by CMake (target "installer") with
;   makensis -INPUTCHARSET UTF8 -DSRC_BIN=<tree>/bin -DOUT_FILE=<exe> QEXTivara.nsi
;
; Command line (all optional; values with spaces in double quotes):
;   /S                 silent: no pages, no questions
;   /SERVICEURL=<url>  seal service endpoint, [WS] URL of the system folder's wsconfig.ini
;   /WEBSITE=<url>     sealing web site, [WEBSITE] URL of the install folder's wsconfig.ini
;   /HELP=<url>        help page, [HELP] URL of the install folder's wsconfig.ini
;   /ORIGINS=<list>    the pages that may seal, [BRIDGE] ORIGINS of the install
;                      folder's wsconfig.ini: origins such as https://seal.example.cn
;                      separated by commas or spaces (quote the list if it has spaces);
;                      empty or absent everywhere: every page may seal. With a
;                      list, QEXPolicy.exe also writes machine policies that let
;                      those pages reach the client in Chrome, Edge and Firefox
;                      without the browsers' local network prompt
;   /NOBROWSERPOLICY   leave the browsers' policies alone (and take out those
;                      an earlier install wrote); without it they are written
;                      whenever there is a list
;   /NOAUTOSTART       do not start the client at logon
; An option left out keeps the value already on the machine (an upgrade
; keeps its settings); in the interactive run the page shows it.
; NSIS holds at most 1,023 characters (NSIS_MAX_STRLEN - 1) in a string, the
; command line included: a longer command line, or a longer list on the
; page, is refused rather than cut (a cut entry can name another site), and
; an installed list longer than that is kept as it is.
; Exit codes: 0 installed, 1 cancelled or failed, 2 the client is running.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef SRC_BIN
  !error "define SRC_BIN, the build tree's bin folder"
!endif
!ifndef OUT_FILE
  !define OUT_FILE "QEXTivara-setup.exe"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include "common.nsh"

!define CLIENT_EXE "QEXTivara.exe"
!define CONTROL_FILE "Glyphon.ocx"
!define UNINST_EXE "uninst.exe"
!define UNINST_KEY "${UNINST_ROOT}\${PRODUCT_KEY}"
!define CONFIG_FILE "wsconfig.ini"
!define INSTALL_LOG "install.log"
!define POLICY_EXE "QEXPolicy.exe"
; The longest text an NSIS string holds.
!define /math MAX_TEXT ${NSIS_MAX_STRLEN} - 1
; Characters read of an installed [BRIDGE] ORIGINS, to tell whether it fits
; (the client itself reads up to 4,095 bytes).
!define ORIGINS_PROBE 8192

Name "${PRODUCT_NAME}"
Caption "${PRODUCT_NAME} ${PRODUCT_VERSION} 安装"
UninstallCaption "${PRODUCT_NAME} 卸载"
OutFile "${OUT_FILE}"
; Replaced in .onInit by the folder the client looks in.
InstallDir "$PROGRAMFILES32\ZULQEX"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

VIProductVersion "${PRODUCT_VERSION}"
VIFileVersion "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT_NAME} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PRODUCT_PUBLISHER}"

Var ServiceURL
Var WebsiteURL
Var HelpURL
Var Origins
Var AutoStart
Var BrowserPolicy
Var OriginsKeep
Var FinishText
Var EditService
Var EditWebsite
Var EditHelp
Var EditOrigins
Var CheckPolicy

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "本向导将在您的电脑上安装 ${PRODUCT_NAME} ${PRODUCT_VERSION}。$\r$\n$\r$\n安装前请先退出正在运行的签章客户端。$\r$\n$\r$\n点击“下一步”继续。"
!insertmacro MUI_PAGE_WELCOME
Page custom SettingsPage SettingsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$FinishText"
; Room for the browser policy summary above the run box.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN "$INSTDIR\${CLIENT_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "启动签章客户端"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

!insertmacro QEX_INSTALL_FOLDER_FUNC ""
!insertmacro QEX_CLIENT_RUNNING_FUNC ""
!insertmacro QEX_CLIENT_RUNNING_FUNC "un."

!include "options.nsh"

; ---------------------------------------------------------------------------
; Start: the folder, a running client, the settings from the command line
; or from the files already installed.

; Appends one line to the install log, making the folder if need be (a
; refused install has no other place to tell a silent run's administrator
; why). In: $R9 the line.
Function LogLine
  Push $R8
  CreateDirectory "$INSTDIR"
  FileOpen $R8 "$INSTDIR\${INSTALL_LOG}" a
  FileSeek $R8 0 END
  FileWrite $R8 "$R9$\r$\n"
  FileClose $R8
  Pop $R8
FunctionEnd

; Refuses the install, in a box or (silent) in the log; exit code 1.
; In: $R9 the reason.
Function RefuseInstall
  MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
  StrCpy $R9 "安装被拒绝：$R9"
  Call LogLine
  SetErrorLevel 1
  Quit
FunctionEnd

Function .onInit
  Call QexInstallFolder
  StrCpy $INSTDIR $0
  !insertmacro QEX_REQUIRE_CLIENT_STOPPED ""

  ; $CMDLINE holds only what fits in an NSIS string; the rest, often the
  ; end of a long /ORIGINS list, would be lost without a word.
  System::Call 'kernel32::GetCommandLineW() p .r1'
  System::Call 'kernel32::lstrlenW(p r1) i .r1'
  ${If} $1 > ${MAX_TEXT}
    StrCpy $R9 "命令行有 $1 个字符，安装程序最多只能读取 ${MAX_TEXT} 个字符，超出部分（例如允许签章的网页列表 /ORIGINS 的末尾）会被截断，所以不安装。$\r$\n请缩短命令行；更长的网页列表请在安装后直接写入安装文件夹中 ${CONFIG_FILE} 的 [BRIDGE] ORIGINS，升级时会原样保留。"
    Call RefuseInstall
  ${EndIf}

  ReadINIStr $ServiceURL "$SYSDIR\${CONFIG_FILE}" "WS" "URL"
  ReadINIStr $WebsiteURL "$INSTDIR\${CONFIG_FILE}" "WEBSITE" "URL"
  ReadINIStr $HelpURL "$INSTDIR\${CONFIG_FILE}" "HELP" "URL"
  ; An installed list longer than an NSIS string is read only to learn its
  ; length: it is kept in the file as it is, never rewritten cut.
  StrCpy $OriginsKeep "0"
  System::Alloc ${ORIGINS_PROBE}*2
  Pop $2
  System::Call 'kernel32::GetPrivateProfileStringW(w "BRIDGE", w "ORIGINS", w "", p r2, i ${ORIGINS_PROBE}, w "$INSTDIR\${CONFIG_FILE}") i .r1'
  System::Free $2
  ${If} $1 > ${MAX_TEXT}
    StrCpy $OriginsKeep "1"
    StrCpy $Origins ""
  ${Else}
    ReadINIStr $Origins "$INSTDIR\${CONFIG_FILE}" "BRIDGE" "ORIGINS"
  ${EndIf}
  StrCpy $AutoStart "1"
  StrCpy $BrowserPolicy "1"

  ${GetParameters} $R0
  StrCpy $R1 "/SERVICEURL="
  Call GetUrlOption
  ${IfNot} ${Errors}
    StrCpy $ServiceURL $R2
  ${EndIf}
  StrCpy $R1 "/WEBSITE="
  Call GetUrlOption
  ${IfNot} ${Errors}
    StrCpy $WebsiteURL $R2
  ${EndIf}
  StrCpy $R1 "/HELP="
  Call GetUrlOption
  ${IfNot} ${Errors}
    StrCpy $HelpURL $R2
  ${EndIf}
  StrCpy $R1 "/ORIGINS="
  Call GetUrlOption
  ${IfNot} ${Errors}
    StrCpy $Origins $R2
    StrCpy $OriginsKeep "0"
  ${EndIf}
  StrCpy $R1 "/NOBROWSERPOLICY"
  Call GetUrlOption
  ${IfNot} ${Errors}
    StrCpy $BrowserPolicy "0"
  ${EndIf}
  StrCpy $R1 "/NOAUTOSTART"
  Call GetUrlOption
  ${IfNot} ${Errors}
    StrCpy $AutoStart "0"
  ${EndIf}
FunctionEnd

!include "settings_page.nsh"

!include "vendor_and_policy.nsh"

; ---------------------------------------------------------------------------

Section "签章客户端" SecClient
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  Call CheckVendorPieces

  File "${SRC_BIN}\${CLIENT_EXE}"
  File "${SRC_BIN}\${CONTROL_FILE}"
  File "${SRC_BIN}\${POLICY_EXE}"

  ClearErrors
  RegDLL "$INSTDIR\${CONTROL_FILE}"
  ${If} ${Errors}
    DetailPrint "注册 ${CONTROL_FILE} 失败"
    MessageBox MB_OK|MB_ICONSTOP "注册控件 ${CONTROL_FILE} 失败，手写签名窗口将不能使用。" /SD IDOK
    SetErrorLevel 1
  ${EndIf}

  ; The client only reads these files; an empty value is left out, which
  ; the client treats like a missing one. Each value is written on its own:
  ; an installed list too long to read whole stays as it is.
  ${If} $WebsiteURL != ""
    WriteINIStr "$INSTDIR\${CONFIG_FILE}" "WEBSITE" "URL" "$WebsiteURL"
  ${Else}
    DeleteINIStr "$INSTDIR\${CONFIG_FILE}" "WEBSITE" "URL"
  ${EndIf}
  ${If} $HelpURL != ""
    WriteINIStr "$INSTDIR\${CONFIG_FILE}" "HELP" "URL" "$HelpURL"
  ${Else}
    DeleteINIStr "$INSTDIR\${CONFIG_FILE}" "HELP" "URL"
  ${EndIf}
  ${If} $OriginsKeep == "1"
    DetailPrint "已安装的允许签章网页列表超过 ${MAX_TEXT} 个字符，保持不变"
  ${ElseIf} $Origins != ""
    WriteINIStr "$INSTDIR\${CONFIG_FILE}" "BRIDGE" "ORIGINS" "$Origins"
    DetailPrint "只允许以下网页签章：$Origins"
  ${Else}
    DeleteINIStr "$INSTDIR\${CONFIG_FILE}" "BRIDGE" "ORIGINS"
  ${EndIf}
  FlushINI "$INSTDIR\${CONFIG_FILE}"
  Call BrowserPolicies

  ; The system folder's file is the machine's: remember whether we created
  ; it, so the uninstaller removes it only then. File system redirection
  ; stays on, so on 64-bit Windows this is SysWOW64\wsconfig.ini, the file
  ; the 32-bit client reads.
  ${If} $ServiceURL != ""
    ${IfNot} ${FileExists} "$SYSDIR\${CONFIG_FILE}"
      WriteRegDWORD HKLM "${UNINST_KEY}" "QexCreatedSystemConfig" 1
    ${EndIf}
    WriteINIStr "$SYSDIR\${CONFIG_FILE}" "WS" "URL" "$ServiceURL"
    FlushINI "$SYSDIR\${CONFIG_FILE}"
    DetailPrint "签章服务地址写入 $SYSDIR\${CONFIG_FILE}"
  ${EndIf}

  ${If} $AutoStart == "1"
    WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT_KEY}" '"$INSTDIR\${CLIENT_EXE}"'
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT_KEY}"
  ${EndIf}

  CreateShortCut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${CLIENT_EXE}"

  WriteUninstaller "$INSTDIR\${UNINST_EXE}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${CLIENT_EXE}"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINST_EXE}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINST_EXE}" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

; ---------------------------------------------------------------------------
; Uninstall: everything the installer added. The log "d:\seallog.txt" is
; the user's record and stays; so do files other packages put into the
; folder (the developer package has its own uninstaller).

Function un.onInit
  !insertmacro QEX_REQUIRE_CLIENT_STOPPED "un."
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The browser policies an install wrote go first; if they cannot, the tool
  ; and its record stay so that "QEXPolicy.exe remove" can be run again.
  StrCpy $1 "0"
  ${If} ${FileExists} "$INSTDIR\${POLICY_EXE}"
    nsExec::ExecToLog '"$INSTDIR\${POLICY_EXE}" remove'
    Pop $1
    ${If} $1 != 0
      MessageBox MB_OK|MB_ICONEXCLAMATION "未能删除安装时写入的浏览器策略（${POLICY_EXE} remove，退出码 $1）。请以管理员身份在 $INSTDIR 中再次运行 ${POLICY_EXE} remove。" /SD IDOK
    ${EndIf}
  ${EndIf}
  ${If} $1 == "0"
    Delete "$INSTDIR\${POLICY_EXE}"
  ${EndIf}
  ClearErrors
  UnRegDLL "$INSTDIR\${CONTROL_FILE}"
  ${If} ${Errors}
    DetailPrint "注销 ${CONTROL_FILE} 失败"
  ${EndIf}
  Delete "$INSTDIR\${CONTROL_FILE}"
  Delete "$INSTDIR\${CLIENT_EXE}"
  Delete "$INSTDIR\${CONFIG_FILE}"
  Delete "$INSTDIR\${INSTALL_LOG}"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"

  ReadRegDWORD $0 HKLM "${UNINST_KEY}" "QexCreatedSystemConfig"
  ${If} $0 == 1
    Delete "$SYSDIR\${CONFIG_FILE}"
  ${EndIf}

  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${UNINST_KEY}"
  Delete "$INSTDIR\${UNINST_EXE}"
  RMDir "$INSTDIR"
SectionEnd

; Part of QEXTivara.nsi: the checks for the key vendor's pieces, and the
; browser policies written by QEXPolicy.exe.
; Vendor libraries: the client imports the key's SKF library and loads the
; digest module by name, so Windows looks for both in the client's folder,
; the system folders and the folders of PATH. We look in the same places.
; (For a 32-bit process $SYSDIR is what the 32-bit client sees, SysWOW64 on
; 64-bit Windows.)

; In: $R1 file name. Out: $R2 full path, "" when not found.
Function FindVendorFile
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  StrCpy $R2 ""
  ${If} ${FileExists} "$INSTDIR\$R1"
    StrCpy $R2 "$INSTDIR\$R1"
  ${ElseIf} ${FileExists} "$SYSDIR\$R1"
    StrCpy $R2 "$SYSDIR\$R1"
  ${ElseIf} ${FileExists} "$WINDIR\$R1"
    StrCpy $R2 "$WINDIR\$R1"
  ${Else}
    ReadEnvStr $R3 PATH
    ${DoWhile} $R3 != ""
      ; Cut the first entry off at ";".
      StrCpy $R4 0
      ${Do}
        StrCpy $R5 $R3 1 $R4
        ${IfThen} $R5 == "" ${|} ${Break} ${|}
        ${IfThen} $R5 == ";" ${|} ${Break} ${|}
        IntOp $R4 $R4 + 1
      ${Loop}
      StrCpy $R6 $R3 $R4
      IntOp $R4 $R4 + 1
      StrCpy $R3 $R3 "" $R4
      ${If} $R6 != ""
      ${AndIf} ${FileExists} "$R6\$R1"
        StrCpy $R2 "$R6\$R1"
        ${Break}
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd

; In: $R0 open log handle, $R1 file name, $R7 what it is.
; Appends a line for a missing file to $R8 (the list shown to the user).
Function CheckVendorFile
  Call FindVendorFile
  ${If} $R2 == ""
    StrCpy $R8 "$R8$\r$\n    $R1（$R7）"
    FileWrite $R0 "缺少: $R1（$R7）$\r$\n"
    DetailPrint "缺少厂商组件：$R1"
  ${Else}
    FileWrite $R0 "已找到: $R2$\r$\n"
    DetailPrint "已找到厂商组件：$R2"
  ${EndIf}
FunctionEnd

; Writes the result to install.log in the install folder. Interactive: a
; box names what is missing and asks whether to go on. Silent: nobody can
; answer, so the install goes on and the log tells the administrator.
Function CheckVendorPieces
  StrCpy $R8 ""
  FileOpen $R0 "$INSTDIR\${INSTALL_LOG}" w
  FileWrite $R0 "${PRODUCT_NAME} ${PRODUCT_VERSION}$\r$\n"
  FileWrite $R0 "安装文件夹: $INSTDIR$\r$\n"
  StrCpy $R1 "mtoken_gm3000.dll"
  StrCpy $R7 "USBKEY的SKF接口库，随USBKEY驱动安装"
  Call CheckVendorFile
  StrCpy $R1 "QEXMultiCACryptModule.dll"
  StrCpy $R7 "摘要模块"
  Call CheckVendorFile
  FileClose $R0
  ${If} $R8 != ""
    ${If} ${Cmd} `MessageBox MB_YESNO|MB_ICONEXCLAMATION "在安装文件夹、系统文件夹和 PATH 中没有找到以下厂商组件：$R8$\r$\n$\r$\n没有它们签章客户端不能启动或不能登录。请另行安装USBKEY驱动和摘要模块（可以在安装本程序之后安装）。$\r$\n$\r$\n是否继续安装？" /SD IDYES IDNO`
      Delete "$INSTDIR\${INSTALL_LOG}"
      ; The output folder is our working folder and cannot go while it is.
      SetOutPath "$TEMP"
      RMDir "$INSTDIR"
      Abort "安装已取消：缺少厂商组件。"
    ${EndIf}
  ${EndIf}
FunctionEnd

; The browsers' local network protection would stop the listed pages (on
; other hosts) from reaching 127.0.0.1:10102, or ask the user first.
; QEXPolicy.exe writes the machine policies that let exactly those pages
; through, after what an earlier install wrote is taken out; it appends
; what it did to the install log. Off: what an earlier install wrote goes.
Function BrowserPolicies
  StrCpy $FinishText "${PRODUCT_NAME} 已安装在您的电脑上。"
  ${If} $BrowserPolicy == "1"
    StrCpy $R1 "apply"
  ${Else}
    StrCpy $R1 "remove"
    StrCpy $R9 "未写浏览器策略（/NOBROWSERPOLICY 或设置页未勾选）"
    Call LogLine
  ${EndIf}
  nsExec::ExecToLog '"$INSTDIR\${POLICY_EXE}" $R1 --log "$INSTDIR\${INSTALL_LOG}"'
  Pop $0
  ${If} $0 != 0
    DetailPrint "${POLICY_EXE} $R1 失败（$0）"
    MessageBox MB_OK|MB_ICONEXCLAMATION "未能完成浏览器策略的设置（${POLICY_EXE} $R1，退出码 $0），详见安装文件夹中的 ${INSTALL_LOG}。$\r$\n浏览器可能会阻止或询问网页访问签章客户端。" /SD IDOK
    SetErrorLevel 1
    StrCpy $FinishText "$FinishText$\r$\n$\r$\n浏览器策略未能设置，详见安装文件夹中的 ${INSTALL_LOG}。"
  ${ElseIf} ${FileExists} "$INSTDIR\QEXPolicy.rec"
    ; The record exists only while values of ours are in the registry.
    StrCpy $FinishText "$FinishText$\r$\n$\r$\n已为允许签章的网页写入 Chrome、Edge 和 Firefox 的本机策略（HKLM\SOFTWARE\Policies），重启浏览器后生效（Edge 146 起全部生效）。明细见安装文件夹中的 ${INSTALL_LOG}；卸载时自动删除，也可运行 ${POLICY_EXE} remove 撤销。"
  ${EndIf}
FunctionEnd

; Part of QEXTivara.nsi: the settings page of the interactive install
; (service, web site and help addresses, the pages that may seal, the
; browser policy box), and its checks when the user leaves it.

Function SettingsPage
  !insertmacro MUI_HEADER_TEXT "签章服务设置" "签章服务地址写入系统文件夹的 wsconfig.ini，网站和帮助地址写入安装文件夹的 wsconfig.ini。"
  nsDialogs::Create 1018
  Pop $R9
  ${If} $R9 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 10u "签章服务地址（例如 http://服务器:8080/seal/ws/mycxf）："
  Pop $R8
  ${NSD_CreateText} 0 10u 100% 12u "$ServiceURL"
  Pop $EditService
  ${NSD_CreateLabel} 0 25u 100% 10u "签章网站地址（插入USBKEY和登录后打开）："
  Pop $R8
  ${NSD_CreateText} 0 35u 100% 12u "$WebsiteURL"
  Pop $EditWebsite
  ${NSD_CreateLabel} 0 50u 100% 10u "帮助页面地址（留空则不显示帮助链接）："
  Pop $R8
  ${NSD_CreateText} 0 60u 100% 12u "$HelpURL"
  Pop $EditHelp
  ${NSD_CreateLabel} 0 75u 100% 10u "允许签章的网页（如 https://seal.example.cn，多个用逗号分隔；留空则不限制）："
  Pop $R8
  ${If} $OriginsKeep == "1"
    ${NSD_CreateText} 0 85u 100% 12u "已安装的列表超过 ${MAX_TEXT} 个字符，保持不变（请直接编辑 ${CONFIG_FILE}）"
    Pop $EditOrigins
    EnableWindow $EditOrigins 0
  ${Else}
    ${NSD_CreateText} 0 85u 100% 12u "$Origins"
    Pop $EditOrigins
    ; Room for more than an NSIS string, so that a longer list is seen and
    ; refused instead of cut by the edit box itself.
    SendMessage $EditOrigins ${EM_LIMITTEXT} ${ORIGINS_PROBE} 0
  ${EndIf}
  ${NSD_CreateCheckbox} 0 100u 100% 12u "为 Chrome、Edge 和 Firefox 写入本机策略，让以上网页无提示地使用签章客户端"
  Pop $CheckPolicy
  ${If} $BrowserPolicy == "1"
    ${NSD_Check} $CheckPolicy
  ${EndIf}
  ${NSD_CreateLabel} 0 114u 100% 24u "安装文件夹：$INSTDIR$\r$\n签章客户端只在此文件夹中读取设置，不能更改。"
  Pop $R8
  nsDialogs::Show
FunctionEnd

Function SettingsPageLeave
  ${If} $OriginsKeep != "1"
    SendMessage $EditOrigins ${WM_GETTEXTLENGTH} 0 0 $R8
    ${If} $R8 > ${MAX_TEXT}
      MessageBox MB_OK|MB_ICONEXCLAMATION "允许签章的网页列表有 $R8 个字符，安装程序最多只能保存 ${MAX_TEXT} 个字符。$\r$\n请缩短列表；更长的列表请在安装后直接写入安装文件夹中 ${CONFIG_FILE} 的 [BRIDGE] ORIGINS。"
      Abort
    ${EndIf}
    ${NSD_GetText} $EditOrigins $Origins
  ${EndIf}
  ${NSD_GetText} $EditService $ServiceURL
  ${NSD_GetText} $EditWebsite $WebsiteURL
  ${NSD_GetText} $EditHelp $HelpURL
  ${NSD_GetState} $CheckPolicy $R8
  ${If} $R8 == ${BST_CHECKED}
    StrCpy $BrowserPolicy "1"
  ${Else}
    StrCpy $BrowserPolicy "0"
  ${EndIf}
FunctionEnd

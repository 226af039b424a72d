#!/usr/bin/env bash
# Completes the package wixl built from QEXTivara.wxs with what wixl cannot
# express (msitools' msibuild writes it into the tables):
#   - the settings files: IniFile rows, so Windows Installer itself writes
#     the values where the client reads them, restores them on repair and
#     removes them on uninstall;
#   - the conditions of the setting and autostart components;
#   - the place of the browser policy actions, and the rollback bit of one;
#   - the install folder's wsconfig.ini and install.log removed on uninstall,
#     and the system folder's when the package created it;
#   - the public properties marked secure, so values given on the command
#     line reach the installation that runs as the system;
#   - code page 936 and the texts in Chinese (wixl writes ASCII only).
#   complete.sh PACKAGE.msi
set -euo pipefail
msi=${1:?usage: complete.sh PACKAGE.msi}

# The database's code page first: the texts below are stored in it.
idt=$(mktemp)
trap 'rm -f "$idt"' EXIT
printf '\r\n\r\n936\t_ForceCodepage\r\n' > "$idt"
msibuild "$msi" -i "$idt"

q=()
sql() { q+=(-q "$1"); }

sql "UPDATE \`Property\` SET \`Value\` = 'QEX全浏览器电子签章客户端' WHERE \`Property\` = 'ProductName'"
sql "UPDATE \`Feature\` SET \`Title\` = '签章客户端' WHERE \`Feature\` = 'Main'"
sql "UPDATE \`Shortcut\` SET \`Name\` = 'QEXTIV~1|QEX全浏览器电子签章客户端' WHERE \`Shortcut\` = 'ClientShortcut'"
sql "UPDATE \`LaunchCondition\` SET \`Description\` = '安装签章客户端需要管理员权限。' WHERE \`Condition\` = 'Privileged'"
sql "UPDATE \`LaunchCondition\` SET \`Description\` = '已安装更新版本的签章客户端，安装已取消。'
     WHERE \`Condition\` = 'NOT WIX_DOWNGRADE_DETECTED'"
sql "UPDATE \`Registry\` SET \`Value\` = 'Glyphon ActiveX 控件模块'
     WHERE \`Key\` = 'TypeLib\\{4CB5EEB1-0402-4F48-B245-9AD357E5A203}\\1.0' AND \`Name\` IS NULL"

sql 'CREATE TABLE `IniFile` (`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL LOCALIZABLE,
  `DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE,
  `Value` CHAR(255) NOT NULL LOCALIZABLE, `Action` INT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY `IniFile`)'
# Action 0: add the line, or replace the key's value. SystemFolder is the
# system folder a 32-bit program sees (SysWOW64 on 64-bit Windows), where
# the 32-bit client reads the service address.
ini() {
  sql "INSERT INTO \`IniFile\` (\`IniFile\`, \`FileName\`, \`DirProperty\`, \`Section\`, \`Key\`, \`Value\`, \`Action\`, \`Component_\`)
       VALUES ('$1', 'wsconfig.ini', '$2', '$3', '$4', '$5', 0, '$6')"
}
ini IniService SystemFolder WS URL '[SERVICEURL]' CfgService
ini IniWebsite INSTALLDIR WEBSITE URL '[WEBSITE]' CfgWebsite
ini IniHelp INSTALLDIR HELP URL '[HELP]' CfgHelp
ini IniOrigins INSTALLDIR BRIDGE ORIGINS '[ORIGINS]' CfgOrigins
sql "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveIniValues', 3100)"
sql "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteIniValues', 5100)"
# The browser policy program reads the install folder's wsconfig.ini: it
# runs once WriteIniValues has written it (the rollback action first, so
# that it is in the script before what it undoes).
sql "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 5110 WHERE \`Action\` = 'QexPolicyUndo'"
sql "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 5120 WHERE \`Action\` = 'QexPolicyApply'"
sql "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 5130 WHERE \`Action\` = 'QexPolicyOff'"
# wixl writes Execute="rollback" as an immediate action: 3410 is an
# executable from the File table (18), return code ignored (0x40), rollback
# (0x100) in the script (0x400), as the system (0x800).
sql "UPDATE \`CustomAction\` SET \`Type\` = 3410 WHERE \`Action\` = 'QexPolicyUndo'"

# An empty value is not written: the client treats it like a missing one.
cond() { sql "UPDATE \`Component\` SET \`Condition\` = '$2' WHERE \`Component\` = '$1'"; }
cond CfgService SERVICEURL
cond CfgWebsite WEBSITE
cond CfgHelp HELP
cond CfgOrigins ORIGINS
cond Autostart 'NOT NOAUTOSTART'
cond CfgServiceFile 'SERVICEURL AND (NOT QEX_SYSCONFIG_FOUND OR QEX_OLD_CREATEDSYSCONFIG)'

# Whether the system folder's wsconfig.ini is there before the package
# writes it (wixl has no file search).
sql 'CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255),
  `Depth` INT PRIMARY KEY `Signature_`, `Parent`, `Path`)'
sql "INSERT INTO \`Signature\` (\`Signature\`, \`FileName\`) VALUES ('SysConfigFile', 'wsconfig.ini')"
sql "INSERT INTO \`DrLocator\` (\`Signature_\`, \`Path\`, \`Depth\`) VALUES ('SysConfigFile', '[SystemFolder]', 0)"
sql "INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`) VALUES ('QEX_SYSCONFIG_FOUND', 'SysConfigFile')"

# The install folder's settings file is the package's alone (the client
# never writes it); the system folder's may hold the machine's own values
# and loses only the key the package wrote.
rm_file() {
  sql "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`)
       VALUES ('$1', 'Client', '$2', 'INSTALLDIR', 2)"
}
rm_file RmConfig wsconfig.ini
rm_file RmInstallLog install.log
sql "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`)
     VALUES ('RmSysConfig', 'CfgServiceFile', 'wsconfig.ini', 'SystemFolder', 2)"

secure='SERVICEURL;WEBSITE;HELP;ORIGINS;NOAUTOSTART;NOBROWSERPOLICY'
have=$(msiinfo export "$msi" Property | awk -F'\t' '$1 == "SecureCustomProperties" { print $2 }')
if [ -n "$have" ]; then
  sql "UPDATE \`Property\` SET \`Value\` = '$have;$secure' WHERE \`Property\` = 'SecureCustomProperties'"
else
  sql "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('SecureCustomProperties', '$secure')"
fi

msibuild "$msi" "${q[@]}"

; The Windows installer: the terminal, ovex-flash and the Qt files into Program Files, Start-menu entries,
; and an uninstaller that the system lists among its programs. Built by the target windows-installer of the
; Windows build (cmake/Windows_installer.cmake), which defines:
;   VERSION   the project's version, 0.1       VERSION4  the same as four numbers, 0.1.0.0
;   FILES     the generated list of the installed files (the macros ovex_install_files, ovex_remove_files)
;   ICON      the program's icon               OUTFILE   the installer to write
; The settings and logs in the user's own folder (%LOCALAPPDATA%\OVEX terminal) are the user's: neither the
; installer nor the uninstaller touches them.
; A 64-bit installer, as the program is: it runs where the program runs (and under a 64-bit Wine alone).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define PRODUCT "OVEX terminal"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OVEX terminal"
!define MENU_FOLDER "$SMPROGRAMS\OVEX terminal"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\OVEX terminal"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "OVEX terminal developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "OVEX terminal developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The installer runs elevated, and so would a program it started itself, writing its settings and logs as
; the administrator. The finish page offers the start unticked, and the Explorer of the user's own session
; starts it, as a click in the Start menu does.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_RUN_FUNCTION start_as_the_user
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The pages in the language of the system where it is one of these, else in English, the first.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"
!insertmacro MUI_LANGUAGE "German"

Function start_as_the_user
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\ovex-terminal.exe"'
FunctionEnd

Function .onInit
    SetRegView 64
    ; Start-menu entries for every user of the PC.
    SetShellVarContext all
    ; An installed copy is updated where it is.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "OVEX terminal"
    !insertmacro ovex_install_files
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "${MENU_FOLDER}"
    SetOutPath "$INSTDIR"
    CreateShortCut "${MENU_FOLDER}\OVEX terminal.lnk" "$INSTDIR\ovex-terminal.exe"
    ; ovex-flash is a command-line program: a command prompt in its folder, with its help on top.
    CreateShortCut "${MENU_FOLDER}\ovex-flash command prompt.lnk" "$SYSDIR\cmd.exe" "/k ovex-flash.exe --help" \
        "$INSTDIR\ovex-flash.exe"
    CreateShortCut "${MENU_FOLDER}\Uninstall OVEX terminal.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "OVEX terminal developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ovex-terminal.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there goes: a folder that holds anything else stays with it.
Section "Uninstall"
    !insertmacro ovex_remove_files
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "${MENU_FOLDER}\OVEX terminal.lnk"
    Delete "${MENU_FOLDER}\ovex-flash command prompt.lnk"
    Delete "${MENU_FOLDER}\Uninstall OVEX terminal.lnk"
    RMDir "${MENU_FOLDER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

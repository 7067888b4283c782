; The Windows installer of Velmora, built on Linux by tools/package with Debian's
; makensis. It installs for the current user without administrator rights by
; default; for every user of the machine as a choice (needs them). Silent install
; and uninstall: /S; /AllUsers chooses the machine-wide install, /CurrentUser the
; default; the uninstaller's /PURGE also removes the user's settings.
;
; makensis -DVERSION=<x.y> -DBIN_DIR=<folder of the .exe files> -DROOT=<sources>
;          -DOUT_FILE=<installer .exe> installer/velmora.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include x64.nsh

!define PRODUCT "Velmora"
!define PUBLISHER "Velmora developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define PROG_ID "Velmora.nif"
; The program's own settings (the per-user key the options window writes).
!define SETTINGS_KEY "Software\Brisvel Software\Velmora"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
BrandingText "${PRODUCT} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."

!define MUI_ICON "${ROOT}/desktop/icons/velmora.ico"
!define MUI_UNICON "${ROOT}/desktop/icons/velmora.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Velmora"

Var AllUsers         ; 1: for everyone (Program Files, HKLM); 0: for the current user
Var ModeCurrentUser  ; the page's radio buttons
Var ModeAllUsers

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${ROOT}/LICENSE"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function IsAdmin
    ; Pushes 1 where the installer runs with administrator rights.
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        Push 1
    ${Else}
        Push 0
    ${EndIf}
FunctionEnd

Function UseMode
    ${If} $AllUsers == 1
        SetShellVarContext all
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
        SetShellVarContext current
        StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    StrCpy $AllUsers 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        Call IsAdmin
        Pop $0
        ${If} $0 == 0
        ${AndIf} ${Silent}
            ; ERROR_ELEVATION_REQUIRED: run it again as administrator.
            SetErrorLevel 740
            Quit
        ${EndIf}
    ${EndIf}
    Call UseMode
FunctionEnd

Function ModePage
    !insertmacro MUI_HEADER_TEXT "Who uses Velmora" "Install it for yourself or for everyone using this computer."
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 10u 100% 12u "Just for me (no administrator rights needed)"
    Pop $ModeCurrentUser
    ${NSD_CreateRadioButton} 0 30u 100% 12u "For everyone using this computer (needs administrator rights)"
    Pop $ModeAllUsers
    ${NSD_CreateLabel} 0 55u 100% 36u "Your settings stay yours either way: they are kept per user."
    Pop $0
    ${If} $AllUsers == 1
        ${NSD_Check} $ModeAllUsers
    ${Else}
        ${NSD_Check} $ModeCurrentUser
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $ModeAllUsers $0
    ${If} $0 == ${BST_CHECKED}
        Call IsAdmin
        Pop $1
        ${If} $1 == 0
            MessageBox MB_ICONINFORMATION|MB_OK "Installing for everyone needs administrator rights.$\r$\nClose the installer and start it again with $\"Run as administrator$\", or install just for you."
            Abort
        ${EndIf}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call UseMode
FunctionEnd

Section "Velmora" SecMain
    SectionIn RO
    SetOutPath "$INSTDIR"
!if /FileExists "${BIN_DIR}/velmora.exe"
    File "${BIN_DIR}/velmora.exe"
!endif
    File "${BIN_DIR}/velmora-cli.exe"
!if /FileExists "${BIN_DIR}/velmora-imageworker.exe"
    File "${BIN_DIR}/velmora-imageworker.exe"
!endif
    File "/oname=LICENSE.txt" "${ROOT}/LICENSE"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The Start menu, with the program's own icon.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0

    ; "Open with Velmora" for .nif meshes, without taking the type from another program.
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}" "" "NetImmerse mesh"
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\velmora.exe,0"
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\open" "" "Open with Velmora"
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\open\command" "" '"$INSTDIR\velmora.exe" "%1"'
    WriteRegStr SHCTX "Software\Classes\.nif\OpenWithProgids" "${PROG_ID}" ""
    WriteRegStr SHCTX "Software\Classes\Applications\velmora.exe" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr SHCTX "Software\Classes\Applications\velmora.exe\SupportedTypes" ".nif" ""
    WriteRegStr SHCTX "Software\Classes\Applications\velmora.exe\shell\open\command" "" '"$INSTDIR\velmora.exe" "%1"'

    ; Apps & features.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "AllUsers" $AllUsers
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"

    ; Let Explorer see the new association.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
    SetRegView 64
    ; The install this uninstaller belongs to: the machine-wide one where the
    ; machine's key names this folder, otherwise the user's.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        Call un.IsAdmin
        Pop $1
        ${If} $1 == 0
            MessageBox MB_ICONINFORMATION|MB_OK "Velmora was installed for everyone: removing it needs administrator rights." /SD IDOK
            SetErrorLevel 740
            Quit
        ${EndIf}
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Function un.IsAdmin
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        Push 1
    ${Else}
        Push 0
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Delete "$INSTDIR\velmora.exe"
    Delete "$INSTDIR\velmora-cli.exe"
    Delete "$INSTDIR\velmora-imageworker.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    DeleteRegKey SHCTX "Software\Classes\${PROG_ID}"
    DeleteRegValue SHCTX "Software\Classes\.nif\OpenWithProgids" "${PROG_ID}"
    DeleteRegKey /ifempty SHCTX "Software\Classes\.nif\OpenWithProgids"
    DeleteRegKey /ifempty SHCTX "Software\Classes\.nif"
    DeleteRegKey SHCTX "Software\Classes\Applications\velmora.exe"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"

    ; The user's settings stay unless asked for: /PURGE, or Yes to the question.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PURGE" $R1
    ${IfNot} ${Errors}
        DeleteRegKey HKCU "${SETTINGS_KEY}"
    ${ElseIfNot} ${Silent}
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Also remove your Velmora settings?" IDNO keep
        DeleteRegKey HKCU "${SETTINGS_KEY}"
        keep:
    ${EndIf}
    DeleteRegKey /ifempty HKCU "Software\Brisvel Software"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

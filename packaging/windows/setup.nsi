; The Windows setup program: a per-user install without administrator rights, into the folder a
; packaged run keeps its settings in. Built by packaging/windows/build_setup.cmake:
;   makensis -DVERSION=1.1.1 -DSTAGE=<install tree> -DLISTS=<file lists> -DOUTFILE=<setup.exe>
; Silent use: setup.exe /S [/AUTOSTART=0|1]. An upgrade closes a running tray first and starts
; it again afterwards. The wizard is welcome, files, finish: the one choice, the start with
; Windows, is a checkbox on the finish page beside "Run".
; The programs are 64-bit, and so is the setup: it also runs where no 32-bit layer is installed.
Target amd64-unicode
!ifndef VERSION | STAGE | LISTS | OUTFILE
  !error "VERSION, STAGE, LISTS and OUTFILE must be defined"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Vorsel Quibex"
!define EXE "VorselQuibex.exe"
; The tray's hidden window: closing it ends the tray without signing the user out.
!define TRAY_WINDOW_CLASS "VorselQuibex"
!define UNINSTALLER "Uninstall Vorsel Quibex.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VorselQuibex"
; The same value the program's own "Start at Sign-In" writes.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Vorsel Quibex"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails hide
; The uninstaller ends on its progress page: a "Show details" button there would only offer a
; list of removed files.
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Vorsel Quibex developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Vorsel Quibex developers"

Var WasRunning
Var Welcome
; 1 while the program is to start with Windows, else 0: set in .onInit, changed on the finish
; page, applied by the install and again when the finish page is left.
Var Autostart

!define MUI_ICON "${STAGE}\resources\icons\icon_idle.ico"
!define MUI_UNICON "${STAGE}\resources\icons\icon_idle.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\welcome.bmp"
; Chosen when the page shows: only a running copy is worth a word about closing it.
!define MUI_WELCOMEPAGE_TEXT "$Welcome"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "$(AbortWarning)"
; The files page goes on to the finish page by itself: a second "complete" page before it
; would only ask for one more click.
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
; The second checkbox of the finish page, which MUI calls the readme's, is the start with
; Windows; its state is set when the page shows and applied when it is left.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(AutostartCheckbox)"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION AutostartOn

!define MUI_PAGE_CUSTOMFUNCTION_PRE WelcomePre
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FinishLeave
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_HEADER_SUBTEXT "$(UninstallConfirmSubtitle)"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UninstallConfirmText)"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "$(UninstallingSubtitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(UninstalledSubtitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(UninstallAbortedSubtitle)"
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Dutch"

; The Dutch texts speak to the user as "je", as the program itself does; MUI's own Dutch
; texts say "u", so every one of them on these pages is replaced here.
LangString SectionProgram ${LANG_ENGLISH} "${PRODUCT}"
LangString SectionProgram ${LANG_DUTCH} "${PRODUCT}"
LangString AutostartCheckbox ${LANG_ENGLISH} "Start automatically when I sign in"
LangString AutostartCheckbox ${LANG_DUTCH} "Automatisch starten als ik me aanmeld"
LangString WelcomeText ${LANG_ENGLISH} "Setup installs ${PRODUCT} ${VERSION} for your account; no administrator rights are needed.$\r$\n$\r$\nClick Install to begin."
LangString WelcomeText ${LANG_DUTCH} "Deze wizard installeert ${PRODUCT} ${VERSION} voor je account; beheerdersrechten zijn niet nodig.$\r$\n$\r$\nKlik op Installeren om te beginnen."
LangString WelcomeUpgradeText ${LANG_ENGLISH} "Setup updates ${PRODUCT} to version ${VERSION} for your account; no administrator rights are needed.$\r$\n$\r$\nYour settings, your sign-in and your documents stay as they are.$\r$\n$\r$\nClick Install to begin."
LangString WelcomeUpgradeText ${LANG_DUTCH} "Deze wizard werkt ${PRODUCT} bij naar versie ${VERSION} voor je account; beheerdersrechten zijn niet nodig.$\r$\n$\r$\nJe instellingen, je aanmelding en je documenten blijven zoals ze zijn.$\r$\n$\r$\nKlik op Installeren om te beginnen."
LangString WelcomeRunningText ${LANG_ENGLISH} "Setup updates ${PRODUCT} to version ${VERSION} for your account; no administrator rights are needed.$\r$\n$\r$\nThe running ${PRODUCT} is closed first and started again afterwards. Your settings, your sign-in and your documents stay as they are.$\r$\n$\r$\nClick Install to begin."
LangString WelcomeRunningText ${LANG_DUTCH} "Deze wizard werkt ${PRODUCT} bij naar versie ${VERSION} voor je account; beheerdersrechten zijn niet nodig.$\r$\n$\r$\n${PRODUCT} wordt eerst afgesloten en daarna opnieuw gestart. Je instellingen, je aanmelding en je documenten blijven zoals ze zijn.$\r$\n$\r$\nKlik op Installeren om te beginnen."
LangString FinishText ${LANG_ENGLISH} "${PRODUCT} is installed.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishText ${LANG_DUTCH} "${PRODUCT} is geïnstalleerd.$\r$\n$\r$\nKlik op Voltooien om de wizard te sluiten."
LangString AbortWarning ${LANG_ENGLISH} "Are you sure you want to quit ${PRODUCT} Setup?"
LangString AbortWarning ${LANG_DUTCH} "Weet je zeker dat je de installatie van ${PRODUCT} wilt stoppen?"
LangString UninstallConfirmSubtitle ${LANG_ENGLISH} "Remove ${PRODUCT} from your account."
LangString UninstallConfirmSubtitle ${LANG_DUTCH} "${PRODUCT} verwijderen uit je account."
LangString UninstallConfirmText ${LANG_ENGLISH} "${PRODUCT} will be removed from the folder below. Your settings, your sign-in and your documents stay. Click Uninstall to continue."
LangString UninstallConfirmText ${LANG_DUTCH} "${PRODUCT} wordt verwijderd uit de map hieronder. Je instellingen, je aanmelding en je documenten blijven. Klik op Verwijderen om verder te gaan."
LangString UninstallingSubtitle ${LANG_ENGLISH} "Please wait while ${PRODUCT} is removed."
LangString UninstallingSubtitle ${LANG_DUTCH} "Even geduld terwijl ${PRODUCT} wordt verwijderd."
LangString UninstalledSubtitle ${LANG_ENGLISH} "${PRODUCT} was removed."
LangString UninstalledSubtitle ${LANG_DUTCH} "${PRODUCT} is verwijderd."
LangString UninstallAbortedSubtitle ${LANG_ENGLISH} "${PRODUCT} was not completely removed."
LangString UninstallAbortedSubtitle ${LANG_DUTCH} "${PRODUCT} is niet helemaal verwijderd."
LangString ClosingTray ${LANG_ENGLISH} "Closing the running ${PRODUCT}..."
LangString ClosingTray ${LANG_DUTCH} "${PRODUCT} wordt afgesloten..."
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} is still running. Close its windows and choose Retry, or Cancel to stop."
LangString StillRunning ${LANG_DUTCH} "${PRODUCT} is nog actief. Sluit de vensters en kies Opnieuw, of Annuleren om te stoppen."

; Closes the tray (it ends its own windows with it) and waits until no program of ours runs
; from the folder: Windows keeps a running .exe from being replaced, and a half-replaced
; program must never start.
!macro CLOSE_RUNNING un
Function ${un}CloseRunning
  StrCpy $WasRunning 0
  FindWindow $0 "${TRAY_WINDOW_CLASS}" ""
  ${If} $0 <> 0
    StrCpy $WasRunning 1
    DetailPrint "$(ClosingTray)"
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${EndIf}
  StrCpy $1 0
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $2 "$INSTDIR\${EXE}" a
    ${IfNot} ${Errors}
      FileClose $2
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 150
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY +2
      Abort
      StrCpy $1 0
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

Section "$(SectionProgram)" SecProgram
  SectionIn RO
  Call CloseRunning
  !include "${LISTS}\install_files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  SetShellVarContext current
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vorsel Quibex developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function AutostartOn
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'
FunctionEnd

; A cleared choice is a choice: no start with Windows, whatever an older install wrote.
Function ApplyAutostart
  ${If} $Autostart == 1
    Call AutostartOn
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
FunctionEnd

Function WelcomePre
  FindWindow $0 "${TRAY_WINDOW_CLASS}" ""
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 <> 0
    StrCpy $Welcome "$(WelcomeRunningText)"
  ${ElseIf} $1 != ""
    StrCpy $Welcome "$(WelcomeUpgradeText)"
  ${Else}
    StrCpy $Welcome "$(WelcomeText)"
  ${EndIf}
FunctionEnd

Function FinishShow
  ${NSD_SetState} $mui.FinishPage.ShowReadme $Autostart
FunctionEnd

Function FinishLeave
  ${NSD_GetState} $mui.FinishPage.ShowReadme $Autostart
  ${If} $Autostart <> 0
    StrCpy $Autostart 1
  ${EndIf}
  Call ApplyAutostart
FunctionEnd

Section "-Finish"
  Call ApplyAutostart
  ; An interactive upgrade starts it again from the finish page; a silent one here.
  ${If} $WasRunning == 1
  ${AndIf} ${Silent}
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

Function .onInit
  ; Start with Windows: on by default for a first install; an upgrade keeps what the user
  ; chose since (in the program's menu or here); /AUTOSTART=0 or 1 decides outright.
  StrCpy $Autostart 1
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ReadRegStr $1 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $1 == ""
      StrCpy $Autostart 0
    ${EndIf}
  ${EndIf}
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "/AUTOSTART=" $3
  ${IfNot} ${Errors}
    ${If} $3 == "0"
      StrCpy $Autostart 0
    ${Else}
      StrCpy $Autostart 1
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.CloseRunning
  !include "${LISTS}\uninstall_files.nsh"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Stays while the user's settings, token or logs are in it.
  RMDir "$INSTDIR"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

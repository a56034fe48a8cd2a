; The Windows setup program: a per-user install without administrator rights, into the folder a
; packaged run keeps its settings in. Built by packaging/windows/build_setup.cmake:
;   makensis -DVERSION=1.1.1 -DSTAGE=<install tree> -DLISTS=<file lists> -DOUTFILE=<setup.exe>
; Silent use: setup.exe /S [/AUTOSTART=0|1]. An upgrade closes a running tray first and starts
; it again afterwards.
; The programs are 64-bit, and so is the setup: it also runs where no 32-bit layer is installed.
Target amd64-unicode
!ifndef VERSION | STAGE | LISTS | OUTFILE
  !error "VERSION, STAGE, LISTS and OUTFILE must be defined"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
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
ShowUninstDetails hide

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Vorsel Quibex developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Vorsel Quibex developers"

!define MUI_ICON "${STAGE}\resources\icons\icon_idle.ico"
!define MUI_UNICON "${STAGE}\resources\icons\icon_idle.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\welcome.bmp"
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Dutch"

LangString SectionProgram ${LANG_ENGLISH} "${PRODUCT}"
LangString SectionProgram ${LANG_DUTCH} "${PRODUCT}"
LangString SectionAutostart ${LANG_ENGLISH} "Start with Windows"
LangString SectionAutostart ${LANG_DUTCH} "Starten met Windows"
LangString WelcomeText ${LANG_ENGLISH} "Setup installs ${PRODUCT} ${VERSION} for your account; no administrator rights are needed.$\r$\n$\r$\nA running ${PRODUCT} is closed first and started again afterwards. Your settings, your sign-in and your documents stay as they are.$\r$\n$\r$\nClick Next to continue."
LangString WelcomeText ${LANG_DUTCH} "Deze wizard installeert ${PRODUCT} ${VERSION} voor uw account; beheerdersrechten zijn niet nodig.$\r$\n$\r$\nEen actieve ${PRODUCT} wordt eerst afgesloten en daarna opnieuw gestart. Uw instellingen, uw aanmelding en uw documenten blijven zoals ze zijn.$\r$\n$\r$\nKlik op Volgende om verder te gaan."
LangString ClosingTray ${LANG_ENGLISH} "Closing the running ${PRODUCT}..."
LangString ClosingTray ${LANG_DUTCH} "${PRODUCT} wordt afgesloten..."
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} is still running. Close its windows and choose Retry, or Cancel to stop."
LangString StillRunning ${LANG_DUTCH} "${PRODUCT} is nog actief. Sluit de vensters en kies Opnieuw, of Annuleren om te stoppen."

Var WasRunning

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

Section "$(SectionAutostart)" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'
SectionEnd

Section "-Finish"
  ; A cleared choice is a choice: no start with Windows, whatever an older install wrote.
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  ; An interactive upgrade starts it again from the finish page; a silent one here.
  ${If} $WasRunning == 1
  ${AndIf} ${Silent}
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

Function .onInit
  ; Start with Windows: on by default for a first install; an upgrade keeps what the user
  ; chose since (in the program's menu or here); /AUTOSTART=0 or 1 decides outright.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ReadRegStr $1 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $1 == ""
      !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
  ${EndIf}
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "/AUTOSTART=" $3
  ${IfNot} ${Errors}
    ${If} $3 == "0"
      !insertmacro UnselectSection ${SecAutostart}
    ${Else}
      !insertmacro SelectSection ${SecAutostart}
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

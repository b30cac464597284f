; The Windows installer of Quorvelin (NSIS 3, 64-bit, German). scripts/package runs
;   makensis -DVERSION=0.1.0 -DSTAGE=<program folder> -DICON=<quorvelin.ico> -DOUTFILE=<setup.exe>
;            -DFILES=<files.nsh> -DUNFILES=<unfiles.nsh> installer.nsi
; where files.nsh installs the program folder's files and unfiles.nsh removes exactly those. The
; program folder holds quorvelin-beispiel.ini (the settings for all accounts) and SendenAn.exe
; (sendto.nsi: makes the Send To entry of the account that runs it).
; /S installs and uninstalls without asking.
;
; Every account of the PC can use the program: the Start menu entry is the machine's; the
; settings file goes to %ProgramData%\quorvelin\quorvelin.ini, where the program looks after the
; user's own places, and sends each user's backups to that user's own Documents folder; Active
; Setup runs SendenAn.exe once for every account at its next logon (for the installing account
; the entry is made at once). The uninstaller removes that settings file only when it is as
; installed, has Active Setup remove every account's Send To entry at its next logon, and leaves
; the users' backups and their own settings files.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Quorvelin"
!define PUBLISHER "Quorvelin"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvelin"
!define ACTIVE_SETUP_KEY "Software\Microsoft\Active Setup\Installed Components\Quorvelin"
!define UNINSTALLER "Deinstallieren.exe"
!define SENDTO_MAKER "SendenAn.exe"
!define EXAMPLE "quorvelin-beispiel.ini"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von ${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Dieses Programm installiert ${PRODUCT} ${VERSION} für alle Benutzer dieses PCs.$\r$\n$\r$\n${PRODUCT} ergänzt fehlende Zeilenvorschübe, teilt Datensätze fester Länge auf und wandelt FileMaker-Pro-Exporte um.$\r$\n$\r$\nEs legt einen Eintrag im Startmenü an und für jedes Benutzerkonto einen unter $\"Senden an$\" (bei dessen nächster Anmeldung). Die Einstellungen für alle kommen nach %ProgramData%\quorvelin\quorvelin.ini; die Sicherungskopien jedes Benutzers in seinen eigenen Ordner Dokumente\Quorvelin-Sicherungen."
; The details stay until Weiter: they say whether a settings file was kept.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvelin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} jetzt starten"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LIESMICH.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "LIESMICH anzeigen"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} wird von diesem PC entfernt. Die Sicherungskopien der Benutzer (Dokumente\Quorvelin-Sicherungen) und ihre eigenen Einstellungsdateien bleiben erhalten; die Einstellungsdatei für alle in %ProgramData%\quorvelin bleibt, wenn sie geändert wurde."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; Active Setup runs a component's StubPath for an account once its own copy of Version is older
; than the machine's: the time of installing or uninstalling makes every change newer.
!macro ActiveSetupVersion VAR
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  StrCpy ${VAR} "$2,$1$0,$4$5,$6"
!macroend

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Installed programs: name, version, publisher, size, icon, how to uninstall.
  WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\quorvelin.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" "$0"

  ; The shortcuts start the program in its own folder, which holds no quorvelin.ini, so that the
  ; user's settings file, else the machine's, counts.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quorvelin.exe" "" "$INSTDIR\quorvelin.exe" 0

  ; The settings for every account ($APPDATA is %ProgramData% for all users), unless there are
  ; some already: a changed file stays.
  CreateDirectory "$APPDATA\quorvelin"
  ${If} ${FileExists} "$APPDATA\quorvelin\quorvelin.ini"
    DetailPrint "Die vorhandene Einstellungsdatei $APPDATA\quorvelin\quorvelin.ini bleibt."
  ${Else}
    CopyFiles /SILENT "$INSTDIR\${EXAMPLE}" "$APPDATA\quorvelin\quorvelin.ini"
  ${EndIf}

  ; Send To: every account gets its entry from Active Setup at its next logon, the installing
  ; one now.
  !insertmacro ActiveSetupVersion $7
  WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "" "${PRODUCT}: Senden an"
  WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "StubPath" "$\"$INSTDIR\${SENDTO_MAKER}$\""
  WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "Version" "$7"
  WriteRegDWORD HKLM "${ACTIVE_SETUP_KEY}" "IsInstalled" 1
  SetShellVarContext current
  CreateShortcut "$SENDTO\${PRODUCT}.lnk" "$INSTDIR\quorvelin.exe" "" "$INSTDIR\quorvelin.exe" 0
SectionEnd

; $R9 = 1 when the files $R0 and $R1 hold the same bytes, else 0 (also when one is missing).
Function un.SameContent
  StrCpy $R9 0
  ClearErrors
  FileOpen $R2 "$R0" r
  IfErrors same_done
  FileOpen $R3 "$R1" r
  IfErrors same_close_first
  same_next:
    ClearErrors
    FileReadByte $R2 $R4
    IfErrors same_first_ended
    ClearErrors
    FileReadByte $R3 $R5
    IfErrors same_close
    StrCmp $R4 $R5 same_next same_close
  same_first_ended:
    ClearErrors
    FileReadByte $R3 $R5
    IfErrors 0 same_close
    StrCpy $R9 1
  same_close:
    FileClose $R3
  same_close_first:
    FileClose $R2
  same_done:
FunctionEnd

Section "Uninstall"
  ; The settings for every account go only as they were installed.
  SetShellVarContext all
  StrCpy $R0 "$APPDATA\quorvelin\quorvelin.ini"
  StrCpy $R1 "$INSTDIR\${EXAMPLE}"
  Call un.SameContent
  ${If} $R9 == 1
    Delete "$R0"
    RMDir "$APPDATA\quorvelin"
    DetailPrint "Die unveränderte Einstellungsdatei $R0 wurde entfernt."
  ${ElseIf} ${FileExists} "$R0"
    DetailPrint "Die geänderte Einstellungsdatei $R0 bleibt."
  ${EndIf}

  !include "${UNFILES}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  SetShellVarContext current
  Delete "$SENDTO\${PRODUCT}.lnk"
  ; Every other account's Send To entry goes at its next logon.
  !insertmacro ActiveSetupVersion $7
  WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "" "${PRODUCT}: Senden an entfernen"
  WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "StubPath" "$\"$SYSDIR\cmd.exe$\" /d /q /c del /f /q $\"%APPDATA%\Microsoft\Windows\SendTo\${PRODUCT}.lnk$\""
  WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "Version" "$7"

  DeleteRegKey HKLM "${UNINST_KEY}"
  DeleteRegKey HKLM "Software\${PRODUCT}"
  DetailPrint "Die Sicherungskopien der Benutzer (Dokumente\Quorvelin-Sicherungen) und ihre eigenen Einstellungsdateien bleiben erhalten."
SectionEnd

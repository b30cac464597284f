; The Windows installer of Quorvelin (NSIS 3, 64-bit, German). scripts/package runs
;   makensis -DVERSION=0.1.0 -DSTAGE=<program folder> -DICON=<quorvelin.ico> -DOUTFILE=<setup.exe>
;            -DFILES=<files.nsh> -DUNFILES=<unfiles.nsh> installer.nsi
; where files.nsh installs the program folder's files and unfiles.nsh removes exactly those.
; /S installs and uninstalls without asking. The uninstaller leaves the user's settings file and
; backups.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Quorvelin"
!define PUBLISHER "Quorvelin"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvelin"
!define UNINSTALLER "Deinstallieren.exe"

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
!define MUI_WELCOMEPAGE_TEXT "Dieses Programm installiert ${PRODUCT} ${VERSION}.$\r$\n$\r$\n${PRODUCT} ergänzt fehlende Zeilenvorschübe, teilt Datensätze fester Länge auf und wandelt FileMaker-Pro-Exporte um.$\r$\n$\r$\nEs legt einen Eintrag im Startmenü und unter $\"Senden an$\" an. Ihre Einstellungen kommen nach %APPDATA%\quorvelin\quorvelin.ini, die Sicherungskopien in Dokumente\Quorvelin-Sicherungen."
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvelin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} jetzt starten"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LIESMICH.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "LIESMICH anzeigen"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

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
  ; user's settings file counts.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quorvelin.exe" "" "$INSTDIR\quorvelin.exe" 0
  SetShellVarContext current
  CreateShortcut "$SENDTO\${PRODUCT}.lnk" "$INSTDIR\quorvelin.exe" "" "$INSTDIR\quorvelin.exe" 0

  ; The installing user's settings file from the example, unless there is one already; its
  ; backups go to the documents folder. A later line wins, so the Backpfad line added at the end
  ; is the one that counts.
  CreateDirectory "$DOCUMENTS\Quorvelin-Sicherungen"
  IfFileExists "$APPDATA\quorvelin\quorvelin.ini" settings_done
  CreateDirectory "$APPDATA\quorvelin"
  CopyFiles /SILENT "$INSTDIR\quorvelin-beispiel.ini" "$APPDATA\quorvelin\quorvelin.ini"
  FileOpen $0 "$APPDATA\quorvelin\quorvelin.ini" a
  FileSeek $0 0 END
  FileWrite $0 "$\r$\n' Vom Installationsprogramm eingetragen: der Ordner der Sicherungskopien.$\r$\n"
  FileWrite $0 "Backpfad=$DOCUMENTS\Quorvelin-Sicherungen\kopie_%%DAT%%.txt$\r$\n"
  FileClose $0
  settings_done:
SectionEnd

Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  SetShellVarContext current
  Delete "$SENDTO\${PRODUCT}.lnk"

  DeleteRegKey HKLM "${UNINST_KEY}"
  DeleteRegKey HKLM "Software\${PRODUCT}"
  ; %APPDATA%\quorvelin\quorvelin.ini and the backups stay.
SectionEnd

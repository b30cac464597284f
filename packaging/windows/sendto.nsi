; SendenAn.exe: makes the Send To entry of Quorvelin for the account that runs it (a shortcut
; SendTo\Quorvelin.lnk to the quorvelin.exe beside it, started in that folder) and ends, without
; a window. Active Setup runs it once for every account of the PC at its next logon (see
; installer.nsi). scripts/package runs
;   makensis -DVERSION=0.1.0 -DICON=<quorvelin.ico> -DOUTFILE=<SendenAn.exe> sendto.nsi
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma

Name "Quorvelin"
OutFile "${OUTFILE}"
Icon "${ICON}"
RequestExecutionLevel user
SilentInstall silent
LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "Quorvelin"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "Quorvelin"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Quorvelin"
VIAddVersionKey /LANG=1031 "FileDescription" "Quorvelin unter Senden an eintragen"

Section
  SetShellVarContext current
  SetOutPath "$EXEDIR"
  CreateShortcut "$SENDTO\Quorvelin.lnk" "$EXEDIR\quorvelin.exe" "" "$EXEDIR\quorvelin.exe" 0
SectionEnd

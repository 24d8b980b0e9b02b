; The installer of Квитор for 64-bit Windows, built by scripts/build-windows with
; Debian's makensis:
;   makensis -DDIST=<folder of the program> -DOUT=<setup.exe> -DVERSION=<version (date)>
;            -DICON=<kvitor.ico> -DWIZARD=<164x314 BMP of the welcome and finish pages> kvitor.nsi
; A per-user install: the program keeps its data files (bank.pd4, polplat.pd4,
; vidplat.pd4, platezhi.pd4) beside its executable, so it goes into a folder the user
; may write, not under Program Files, and needs no administrator.
; Russian Modern UI pages: welcome, folder, parts (the desktop shortcut is optional),
; progress, and a finish page that can start the program.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef DIST
  !error "DIST (the folder of the program) is not defined"
!endif
!ifndef OUT
  !define OUT "kvitor-setup.exe"
!endif
!ifndef VERSION
  !error "VERSION (the program's version and its date) is not defined"
!endif
!ifndef ICON
  !error "ICON (the program's icon, kvitor.ico) is not defined"
!endif
!ifndef WIZARD
  !error "WIZARD (the picture of the welcome and finish pages) is not defined"
!endif
!define NAME "Квитор"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvitor"

!include "MUI2.nsh"

Name "${NAME}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Kvitor"
InstallDirRegKey HKCU "Software\Kvitor" "InstallDir"
; Our name at the foot of every page instead of the installer maker's.
BrandingText "${NAME} ${VERSION}"
ShowInstDetails hide
ShowUninstDetails hide

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "Квитор заполняет и печатает квитанцию «ПД-4сб (налог)».$\r$\n$\r$\nПрограмма ставится в папку пользователя и прав администратора не требует. Справочники, журнал документов и шаблоны бланков хранятся в папке программы; при обновлении они не заменяются.$\r$\n$\r$\nНажмите «Далее», чтобы продолжить."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\kvitor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить ${NAME}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

Section "!${NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The templates may be the user's own after the first install: never replaced.
  SetOverwrite off
  File "${DIST}\pd4n.pd4"
  File "${DIST}\pd4.pd4"
  SetOverwrite on
  File "${DIST}\*.exe"
  File "${DIST}\*.dll"
  SetOutPath "$INSTDIR\platforms"
  File "${DIST}\platforms\*.dll"
  SetOutPath "$INSTDIR\styles"
  File /nonfatal "${DIST}\styles\*.dll"
  SetOutPath "$INSTDIR\imageformats"
  File /nonfatal "${DIST}\imageformats\*.dll"
  SetOutPath "$INSTDIR\translations"
  File /nonfatal "${DIST}\translations\*.qm"
  SetOutPath "$INSTDIR"

  ; The starter set of requisites (one bank, one recipient, one kind of payment), only
  ; into a folder that has none of the three directory files yet: a user's own
  ; directories, or one deliberately deleted, are never touched.
  IfFileExists "$INSTDIR\bank.pd4" starter_done
  IfFileExists "$INSTDIR\polplat.pd4" starter_done
  IfFileExists "$INSTDIR\vidplat.pd4" starter_done
    File "${DIST}\bank.pd4"
    File "${DIST}\polplat.pd4"
    File "${DIST}\vidplat.pd4"
  starter_done:

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\kvitor.exe" "" "$INSTDIR\kvitor.exe" 0
  CreateShortcut "$SMPROGRAMS\${NAME}\Удалить ${NAME}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "Software\Kvitor" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvitor.exe"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Ярлык на рабочем столе" SecDesktop
  CreateShortcut "$DESKTOP\${NAME}.lnk" "$INSTDIR\kvitor.exe" "" "$INSTDIR\kvitor.exe" 0
SectionEnd

; Removes what the installer put there; the user's data files and the templates stay
; unless the user asks for them to go (a silent uninstall keeps them).
Section "Uninstall"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\translations"
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Удалить также справочники, реестр платежей и шаблоны бланков?" /SD IDNO IDNO keep
    Delete "$INSTDIR\bank.pd4"
    Delete "$INSTDIR\polplat.pd4"
    Delete "$INSTDIR\vidplat.pd4"
    Delete "$INSTDIR\platezhi.pd4"
    Delete "$INSTDIR\pd4n.pd4"
    Delete "$INSTDIR\pd4.pd4"
  keep:
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}\*.lnk"
  Delete "$DESKTOP\${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Kvitor"
SectionEnd

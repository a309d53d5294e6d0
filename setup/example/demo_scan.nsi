; SPDX-License-Identifier: MIT
; The setup program of a scanning application, "Demo Scan", with kvbreg32.nsh: the shared
; DLL, the application registered under its name, and an uninstaller that undoes both.
;   makensis -DKVBREG32_BIN=../../bin -DAPP_EXE=path/to/demoscan.exe demo_scan.nsi
;   makensis -DKVBREG32_BIN=../../bin/x64 -DAPP_EXE=path/to/demoscan64.exe -DX64 demo_scan.nsi
; run in this folder (the SDK's setup/example): makensis takes every path from the script's
; folder, so ../../bin is the SDK's bin folder; forward slashes serve on Windows and elsewhere.
; PRIVATE: the DLL and kvbreg.exe beside the application instead of shared in the system
; directory.
; APP_EXE: the application's program; optional: APP_EXE_NAME (its name when installed),
; APP_ARGS (its arguments), PRODUCT (the name it registers under, also its folder and
; uninstall entry), OUTFILE.
!ifndef APP_EXE
  !error "define APP_EXE, the application's program"
!endif
!ifndef PRODUCT
  !define PRODUCT "Demo Scan"
!endif
!ifndef APP_ARGS
  !define APP_ARGS ""
!endif
; The application's file name in its folder.
!ifndef APP_EXE_NAME
  !define APP_EXE_NAME "demoscan.exe"
!endif
!ifndef OUTFILE
  !define OUTFILE "demo_scan_setup.exe"
!endif
!ifdef X64
  Target amd64-unicode
!else
  Unicode true
!endif

; makensis runs in the script's folder.
!include "../nsis/kvbreg32.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
!ifdef X64
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES32\${PRODUCT}"
!endif

!macro UNINSTALL_KVBREG32
  !ifdef PRIVATE
    !insertmacro KVBREG32_UNINSTALL_PRIVATE
  !else
    !insertmacro KVBREG32_UNINSTALL_SHARED
  !endif
!macroend

; Empty on a first install, 1 when this product is there already (repair, upgrade): the
; shared DLL is counted once per product.
Var ALREADY

Function .onInit
  StrCpy $ALREADY ""
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${If} $0 != ""
    StrCpy $ALREADY 1
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=$INSTDIR\${APP_EXE_NAME}" "${APP_EXE}"
  !ifdef PRIVATE
    !insertmacro KVBREG32_INSTALL_PRIVATE
  !else
    !insertmacro KVBREG32_INSTALL_SHARED $ALREADY
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  !insertmacro KVBREG32_REGISTER "${PRODUCT}" "$INSTDIR\${APP_EXE_NAME}" `${APP_ARGS}`
SectionEnd

; A failed install leaves nothing of a first one behind: the count it added and the files.
Function .onInstFailed
  ${If} $ALREADY == ""
    !insertmacro UNINSTALL_KVBREG32
    Delete "$INSTDIR\${APP_EXE_NAME}"
    Delete "$INSTDIR\uninstall.exe"
    ; A folder that is a process's current one cannot be removed.
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro KVBREG32_UNREGISTER "${PRODUCT}"
  !insertmacro UNINSTALL_KVBREG32
  Delete "$INSTDIR\${APP_EXE_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

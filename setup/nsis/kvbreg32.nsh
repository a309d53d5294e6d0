; SPDX-License-Identifier: MIT
; kvbreg32.nsh: the scanner button launch registry in an NSIS setup program.
;
; The installer's bitness is the application's. A 32-bit installer (NSIS's default target)
; installs the 32-bit kvbreg32.dll for a 32-bit application: into the 32-bit system
; directory (SysWOW64 on 64-bit Windows, System32 elsewhere). A 64-bit installer
; (Target amd64-unicode) installs the 64-bit DLL, into the 64-bit System32, for a 64-bit
; application. Each registers its application through the DLL it installed, which is of
; the application's bitness.
;
; Define KVBREG32_BIN before including this file: the SDK's folder of that bitness, which
; holds kvbreg32.dll, kvbreg.exe and kvbenrol.exe (sdk\bin, or sdk\bin\x64 for a 64-bit
; installer). Then, in the installer:
;   !insertmacro KVBREG32_INSTALL_SHARED $ALREADY   the DLL and kvbreg.exe in the system
;                  directory, counted in SharedDLLs; $ALREADY is empty on a first install
;                  and "1" when the product is installed already (repair, upgrade), so that
;                  it is counted once
;   !insertmacro KVBREG32_INSTALL_PRIVATE           or: both beside the application, in $INSTDIR
;                  (each then runs kvbreg share, so that standard users' programs may write
;                  the database)
;   !insertmacro KVBREG32_REGISTER "Demo Scan" "$INSTDIR\demoscan.exe" ""
;                  the application's name, its program (the macro quotes it) and the
;                  arguments after it; an installed name takes the new command line.
;                  The DLL keeps ANSI text: a Unicode installer (Unicode true, or a 64-bit
;                  one) passes wide text, and a program's path the ANSI code page cannot
;                  hold (a folder named in Japanese on a Western machine) is stored by its
;                  short (8.3) form; a name or arguments it cannot hold, or a path without
;                  a short form, stop the installer saying so. An ANSI installer cannot
;                  name such a folder at all: the path holds '?', and it stops.
; and in the uninstaller:
;   !insertmacro KVBREG32_UNREGISTER "Demo Scan"
;   !insertmacro KVBREG32_UNINSTALL_SHARED          one count less; the files go with the last
;   !insertmacro KVBREG32_UNINSTALL_PRIVATE
; Both install macros put kvbenrol.exe in $INSTDIR: the still-image service starts the
; kvbenrol.exe of the registered program's folder, so $INSTDIR is that folder.
; A call the DLL refuses (0 or FALSE) stops the installer or uninstaller with a message
; that names the cause, shown unless silent, and traced ("kvbreg32 setup: ...") through
; OutputDebugString either way.

!ifndef KVBREG32_NSH
!define KVBREG32_NSH

!ifndef KVBREG32_BIN
  !error "kvbreg32.nsh: define KVBREG32_BIN, the SDK's folder of the installer's bitness (sdk\bin or sdk\bin\x64)"
!endif

!include LogicLib.nsh
!include Library.nsh
!include x64.nsh

; The folder the DLL is installed in, for the calls into it.
Var KVBREG32_DIR

; The system directory of the installer's bitness, by its real name: a 32-bit installer on
; 64-bit Windows names SysWOW64, so that SharedDLLs counts the file that is really there
; (the name a Windows Installer package records for a 32-bit component too).
!macro KVBREG32_SYSTEM_DIR
  StrCpy $KVBREG32_DIR $SYSDIR
  !if "${NSIS_PTR_SIZE}" <= 4
    ${If} ${RunningX64}
      StrCpy $KVBREG32_DIR "$WINDIR\SysWOW64"
    ${EndIf}
  !endif
!macroend

; Stops with the message: shown unless silent, traced always.
!macro KVBREG32_FAIL TEXT
  ; Passed to the call as a register: the text may hold quotes.
  StrCpy $R8 `kvbreg32 setup: ${TEXT}`
  System::Call 'kernel32::OutputDebugStringA(m R8)'
  MessageBox MB_OK|MB_ICONSTOP `${TEXT}` /SD IDOK
  SetErrorLevel 2
  Abort `${TEXT}`
!macroend

; Lets every user's programs write the database (Windows Vista and later: kvbreg share).
; Without it only standard users' running applications go unregistered, which is no
; reason to stop the installer; it says so in the details.
!macro KVBREG32_SHARE
  Push $R9
  Push $R8
  ; The program's current folder is the installer's: one in the system folder keeps none of
  ; the product's folders from being removed.
  StrCpy $R8 $OUTDIR
  SetOutPath "$KVBREG32_DIR"
  nsExec::Exec `"$KVBREG32_DIR\kvbreg.exe" share`
  Pop $R9
  SetOutPath $R8
  ${If} $R9 != 0
    DetailPrint "kvbreg share: not every user may write $WINDIR\AUTOLNCH.REG ($R9)"
  ${EndIf}
  Pop $R8
  Pop $R9
!macroend

!macro KVBREG32_INSTALL_SHARED ALREADY
  !insertmacro KVBREG32_SYSTEM_DIR
  ; Library.nsh counts when its variable is empty and replaces an older version only.
  !insertmacro InstallLib DLL "${ALREADY}" REBOOT_NOTPROTECTED "${KVBREG32_BIN}/kvbreg32.dll" "$KVBREG32_DIR\kvbreg32.dll" "$KVBREG32_DIR"
  !insertmacro InstallLib DLL "${ALREADY}" REBOOT_NOTPROTECTED "${KVBREG32_BIN}/kvbreg.exe" "$KVBREG32_DIR\kvbreg.exe" "$KVBREG32_DIR"
  SetOutPath "$INSTDIR"
  File "${KVBREG32_BIN}/kvbenrol.exe"
  !insertmacro KVBREG32_SHARE
!macroend

!macro KVBREG32_INSTALL_PRIVATE
  StrCpy $KVBREG32_DIR "$INSTDIR"
  SetOutPath "$INSTDIR"
  File "${KVBREG32_BIN}/kvbreg32.dll"
  File "${KVBREG32_BIN}/kvbreg.exe"
  File "${KVBREG32_BIN}/kvbenrol.exe"
  !insertmacro KVBREG32_SHARE
!macroend

; Why the DLL stored nothing: the file that cannot be written (read-only, or held by
; another program; with the error the system gave), else the lock or a full database
; (65535 applications).
!macro KVBREG32_WHY_NOT_STORED OUT
  Push $R9
  Push $R7
  ; Opened for writing as the DLL opens it, sharing everything, and only when it is there
  ; (OPEN_EXISTING): the probe never makes a file, which only the DLL makes whole.
  System::Call 'kernel32::CreateFile(t "$WINDIR\AUTOLNCH.REG", i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p .R9 ?e'
  Pop $R7
  ${If} $R9 = -1
  ${AndIf} $R7 = 2
    StrCpy ${OUT} "$WINDIR\AUTOLNCH.REG is missing and could not be made"
  ${ElseIf} $R9 = -1
    StrCpy ${OUT} "$WINDIR\AUTOLNCH.REG cannot be written (error $R7: read-only, or held by another program)"
  ${Else}
    System::Call 'kernel32::CloseHandle(p R9)'
    StrCpy ${OUT} "the registry's lock was not to be had within 10 s, or it is full (65535 applications)"
  ${EndIf}
  Pop $R7
  Pop $R9
!macroend

; The DLL keeps ANSI text: why a name or a command line was refused for the code page, or
; "" when that is not why. A Unicode installer calls the wide-character entry points, which
; store a program's path the ANSI code page cannot hold by its short (8.3) form; the rest must
; convert exactly (WC_NO_BEST_FIT_CHARS, and no default character used). An ANSI installer
; has lost such a character already: its path holds '?', and the DLL refuses it.
!macro KVBREG32_WHY_NOT_CONVERTED OUT NAME COMMAND
  Push $R9
  StrCpy ${OUT} ""
  !ifdef NSIS_UNICODE
    StrCpy $R9 0
    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w `${NAME}`, i -1, p 0, i 0, p 0, *i .R9)'
    ${If} $R9 != 0
      StrCpy ${OUT} "the name holds characters that the ANSI code page cannot hold, and the registry keeps ANSI text"
    ${Else}
      System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w `${COMMAND}`, i -1, p 0, i 0, p 0, *i .R9)'
      ${If} $R9 != 0
        StrCpy ${OUT} "the command line holds characters that the ANSI code page cannot hold: its arguments do, or its program's path has no short (8.3) form (the registry keeps ANSI text): ${COMMAND}"
      ${EndIf}
    ${EndIf}
  !else
    System::Call 'shlwapi::StrChrA(m `${COMMAND}`, i 63) p .R9'
    ${If} $R9 P<> 0
      StrCpy ${OUT} "the program's path holds a '?': a character the ANSI code page cannot hold was lost in this ANSI installer (build it with Unicode true): ${COMMAND}"
    ${EndIf}
  !endif
  Pop $R9
!macroend

!macro KVBREG32_REGISTER NAME PROGRAM ARGUMENTS
  Push $0
  Push $1
  Push $2
  ; Quoted, or WinExec would start "C:\Program" for a program in C:\Program Files.
  StrCpy $1 `"${PROGRAM}"`
  ${If} `${ARGUMENTS}` != ""
    StrCpy $1 `$1 ${ARGUMENTS}`
  ${EndIf}
  ; The DLL keeps 79 characters of a name and 255 of a command line: a cut one would not
  ; start the program.
  StrLen $2 `${NAME}`
  ${If} $2 > 79
    !insertmacro KVBREG32_FAIL `the application name "${NAME}" is longer than 79 characters`
  ${EndIf}
  StrLen $2 $1
  ${If} $2 > 255
    !insertmacro KVBREG32_FAIL `the command line of "${NAME}" is longer than 255 characters: $1`
  ${EndIf}
  ; ?u unloads the DLL again: the uninstaller must be able to delete it.
  !ifdef NSIS_UNICODE
    System::Call `"$KVBREG32_DIR\kvbreg32.dll"::InstallLaunchAppW(w "${NAME}", w r1) i .r0 ?u`
  !else
    System::Call `"$KVBREG32_DIR\kvbreg32.dll"::InstallLaunchApp(m "${NAME}", m r1) i .r0 ?u`
  !endif
  ${If} $0 == 0
  ${OrIf} $0 == "error"
    ${If} $0 == "error"
      StrCpy $2 "$KVBREG32_DIR\kvbreg32.dll cannot be loaded"
    ${Else}
      !insertmacro KVBREG32_WHY_NOT_CONVERTED $2 `${NAME}` $1
      ${If} $2 == ""
        !insertmacro KVBREG32_WHY_NOT_STORED $2
      ${EndIf}
    ${EndIf}
    !insertmacro KVBREG32_FAIL `"${NAME}" was not registered: $2`
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
!macroend

; In the uninstaller, before the DLL goes: the folder it was installed in.
!macro KVBREG32_UNREGISTER_FROM DIR NAME
  Push $0
  Push $2
  !ifdef NSIS_UNICODE
    System::Call `"${DIR}\kvbreg32.dll"::UnregisterLaunchAppW(w "${NAME}") i .r0 ?u`
  !else
    System::Call `"${DIR}\kvbreg32.dll"::UnregisterLaunchApp(m "${NAME}") i .r0 ?u`
  !endif
  ${If} $0 == 0
  ${OrIf} $0 == "error"
    ${If} $0 == "error"
      StrCpy $2 "${DIR}\kvbreg32.dll cannot be loaded"
    ${Else}
      !insertmacro KVBREG32_WHY_NOT_STORED $2
    ${EndIf}
    !insertmacro KVBREG32_FAIL `"${NAME}" was not removed: $2`
  ${EndIf}
  Pop $2
  Pop $0
!macroend

; Unregisters through the shared DLL when this product has none of its own in $INSTDIR.
!macro KVBREG32_UNREGISTER NAME
  ${If} ${FileExists} "$INSTDIR\kvbreg32.dll"
    StrCpy $KVBREG32_DIR "$INSTDIR"
  ${Else}
    !insertmacro KVBREG32_SYSTEM_DIR
  ${EndIf}
  !insertmacro KVBREG32_UNREGISTER_FROM "$KVBREG32_DIR" `${NAME}`
!macroend

!macro KVBREG32_UNINSTALL_SHARED
  !insertmacro KVBREG32_SYSTEM_DIR
  !insertmacro UnInstallLib DLL SHARED REBOOT_NOTPROTECTED "$KVBREG32_DIR\kvbreg.exe"
  !insertmacro UnInstallLib DLL SHARED REBOOT_NOTPROTECTED "$KVBREG32_DIR\kvbreg32.dll"
  Delete "$INSTDIR\kvbenrol.exe"
!macroend

!macro KVBREG32_UNINSTALL_PRIVATE
  Delete "$INSTDIR\kvbreg.exe"
  Delete "$INSTDIR\kvbreg32.dll"
  Delete "$INSTDIR\kvbenrol.exe"
!macroend

!endif

; harkwave-setup.exe: installs the 32-bit and the 64-bit Harkwave server, each
; in its own Program Files folder and registered in its own registry view, with
; harkwave-host.exe and the C library, and (optional) the developer kit. The
; uninstaller unregisters both servers and removes every file and key that the
; setup made. /S installs and uninstalls silently; /KIT selects the kit
; (for a silent install, which shows no choice).
;   makensis /DVERSION=0.1.0 /DWIN32_DIR=... /DWIN64_DIR=... /DKIT_DIR=... /DOUTFILE=... harkwave.nsi
; WIN32_DIR and WIN64_DIR hold harkwave.dll, harkwave-analysis.dll and
; harkwave-host.exe of each bitness; KIT_DIR the kit's files.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include x64.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

Name "Harkwave ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Harkwave"
ShowInstDetails show
ShowUninstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Harkwave"
; The server lies apart from the programs: a host must find it through its
; registration, never as a file beside it.
!define SERVER_FOLDER "server"
!define PROGRAM_FOLDER "bin"

Page components
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; regsvr32 of the bitness given (32 or 64) on a server; sets the error flag on failure.
!macro Regsvr32 BITS OPTIONS SERVER
    ${If} ${BITS} == 64
        ${DisableX64FSRedirection}
        ExecWait '"$WINDIR\System32\regsvr32.exe" ${OPTIONS} "${SERVER}"' $0
        ${EnableX64FSRedirection}
    ${Else}
        ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" ${OPTIONS} "${SERVER}"' $0
    ${EndIf}
    ${If} $0 != 0
        SetErrors
        DetailPrint "regsvr32 ${OPTIONS} ${SERVER}: exit code $0"
    ${EndIf}
!macroend

!macro InstallBitness BITS DIR SOURCE
    SetOutPath "${DIR}\${PROGRAM_FOLDER}"
    File "${SOURCE}\harkwave-host.exe"
    File "${SOURCE}\harkwave-analysis.dll"
    SetOutPath "${DIR}\${SERVER_FOLDER}"
    File "${SOURCE}\harkwave.dll"
    ClearErrors
    !insertmacro Regsvr32 ${BITS} "/s" "${DIR}\${SERVER_FOLDER}\harkwave.dll"
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "The ${BITS}-bit Harkwave server could not be registered." /SD IDOK
        SetErrorLevel 3
        Quit
    ${EndIf}
!macroend

!macro RemoveBitness BITS DIR
    !insertmacro Regsvr32 ${BITS} "/u /s" "${DIR}\${SERVER_FOLDER}\harkwave.dll"
    Delete "${DIR}\${SERVER_FOLDER}\harkwave.dll"
    RMDir "${DIR}\${SERVER_FOLDER}"
    Delete "${DIR}\${PROGRAM_FOLDER}\harkwave-host.exe"
    Delete "${DIR}\${PROGRAM_FOLDER}\harkwave-analysis.dll"
    RMDir "${DIR}\${PROGRAM_FOLDER}"
!macroend

Section "Harkwave servers, harkwave-host and the C library (32 and 64 bits)" SectionCore
    SectionIn RO
    !insertmacro InstallBitness 32 "$PROGRAMFILES32\Harkwave" "${WIN32_DIR}"
    !insertmacro InstallBitness 64 "$PROGRAMFILES64\Harkwave" "${WIN64_DIR}"
    SetOutPath "$PROGRAMFILES64\Harkwave"
    File "/oname=LICENSE.txt" "${KIT_DIR}\LICENSE"
    WriteUninstaller "$PROGRAMFILES64\Harkwave\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Harkwave"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Harkwave developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$PROGRAMFILES64\Harkwave"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$PROGRAMFILES64\Harkwave\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$PROGRAMFILES64\Harkwave\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Developer kit (headers, type library, samples)" SectionKit
    SetOutPath "$PROGRAMFILES64\Harkwave\kit"
    File /r "${KIT_DIR}\*.*"
SectionEnd

Section "Uninstall"
    !insertmacro RemoveBitness 64 "$PROGRAMFILES64\Harkwave"
    !insertmacro RemoveBitness 32 "$PROGRAMFILES32\Harkwave"
    RMDir "$PROGRAMFILES32\Harkwave"
    RMDir /r "$PROGRAMFILES64\Harkwave\kit"
    Delete "$PROGRAMFILES64\Harkwave\LICENSE.txt"
    Delete "$PROGRAMFILES64\Harkwave\uninstall.exe"
    RMDir "$PROGRAMFILES64\Harkwave"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Harkwave's setup installs a 32-bit and a 64-bit server and needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/KIT" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionKit}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

// SPDX-License-Identifier: MIT
#include "sti/sti_register.h"
#include "common/trace.h"
#include "sti/era.h"
#include <objbase.h>
#include <sti.h>

namespace kvb {
namespace {

constexpr char kEnrolProgram[] = "\\kvbenrol.exe ";
constexpr char kEnrolProgramQuoted[] = "\\kvbenrol.exe\" ";
// STI_VERSION_REAL, not STI_VERSION: <sti.h> adds a flag to the latter in a UNICODE build,
// and the version handed over must not change with how this file is compiled.
constexpr DWORD kStiVersion = STI_VERSION_REAL;

using StiCreateInstanceFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, IStillImageW**, IUnknown*);

// ANSI first; text the ANSI code page refuses is tried as OEM text.
bool ToWide(const char* text, WCHAR (&wide)[MAX_PATH])
{
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH))
        return true;
    return MultiByteToWideChar(CP_OEMCP, 0, text, -1, wide, MAX_PATH) != 0;
}

// Hands the application to the service, or takes it out: the name alone to remove it,
// with its command line to enter it. True when the service was reached and asked.
bool CallService(IStillImageW* sti, const char* appName, const char* commandLine)
{
    WCHAR wideName[MAX_PATH];
    if (!ToWide(appName, wideName))
        return false;
    if (!commandLine) {
        sti->UnregisterLaunchApplication(wideName);
        return true;
    }
    WCHAR wideCommand[MAX_PATH];
    if (!ToWide(commandLine, wideCommand))
        return false;
    sti->RegisterLaunchApplication(wideName, wideCommand);
    return true;
}

// Loaded by the first session that needs it and kept until the process ends: a load and
// unload for every call cost more than the registration itself (measured only under Wine). Two threads loading it at
// once keep one reference between them.
HMODULE ServiceLibrary()
{
    static HMODULE volatile library;
    if (!library) {
        HMODULE loaded = LoadLibraryA("sti.dll");
        if (loaded && InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&library), loaded,
                                                        nullptr) != nullptr)
            FreeLibrary(loaded);
    }
    return library;
}

// The service takes names (and command lines) of fewer than 260 characters, and exists
// only in the still-image era.
bool ForTheService(const char* appName)
{
    return appName && lstrlenA(appName) < MAX_PATH && IsStillImageEra();
}

} // namespace

bool BuildEnrolCommandLine(const char* appName, const char* appPath, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    // A program path in quotes (as "C:\Program Files\..." must be) keeps its quotes: its
    // directory is the part inside them, and the registration program's path is quoted
    // the same way. Cut at the last backslash of the whole text, such a command line
    // would open a quote that never closes, and the service could start nothing.
    const bool quoted = appPath[0] == '"';
    const char* dir = quoted ? appPath + 1 : appPath;
    size_t dirLen = 0;
    for (size_t i = 0; dir[i] != '\0' && !(quoted && dir[i] == '"'); ++i)
        if (dir[i] == '\\')
            dirLen = i;
    const char* program = quoted ? kEnrolProgramQuoted : kEnrolProgram;
    size_t programLen = lstrlenA(program);
    size_t nameLen = lstrlenA(appName);
    size_t need = (quoted ? 1 : 0) + dirLen + programLen + nameLen + 2;   // "#" and the NUL
    if (need > outSize)
        return false;
    char* p = out;
    if (quoted)
        *p++ = '"';
    CopyMemory(p, dir, dirLen);
    p += dirLen;
    CopyMemory(p, program, programLen);
    p += programLen;
    CopyMemory(p, appName, nameLen);
    p += nameLen;
    p[0] = '#';
    p[1] = '\0';
    return true;
}

StiSession::~StiSession()
{
    if (sti_)
        sti_->Release();
    if (comInitialized_)
        CoUninitialize();
}

IStillImageW* StiSession::Service()
{
    if (started_)
        return sti_;
    started_ = true;
    comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
    if (HMODULE library = ServiceLibrary()) {
        auto create = reinterpret_cast<StiCreateInstanceFn>(
            reinterpret_cast<void*>(GetProcAddress(library, "StiCreateInstance")));
        if (!create)
            TraceError("kvbreg32: sti.dll has no StiCreateInstance (error %lu); the launch list is left as it is\n",
                       GetLastError());
        IStillImageW* sti = nullptr;
        // The calling program's instance, not this library's.
        if (create && SUCCEEDED(create(GetModuleHandleA(nullptr), kStiVersion, &sti, nullptr)))
            sti_ = sti;
    } else {
        TraceError("kvbreg32: sti.dll cannot be loaded (error %lu); the launch list is left as it is\n",
                   GetLastError());
    }
    return sti_;
}

bool StiSession::Register(const char* appName, const char* appPath)
{
    char commandLine[MAX_PATH];
    if (!ForTheService(appName) || !appPath || !BuildEnrolCommandLine(appName, appPath, commandLine, sizeof commandLine))
        return false;
    IStillImageW* sti = Service();
    return sti && CallService(sti, appName, commandLine);
}

void StiSession::Unregister(const char* appName)
{
    if (!ForTheService(appName))
        return;
    if (IStillImageW* sti = Service())
        CallService(sti, appName, nullptr);
}

bool StiRegister(const char* appName, const char* appPath)
{
    StiSession session;
    return session.Register(appName, appPath);
}

void StiUnregister(const char* appName)
{
    StiSession session;
    session.Unregister(appName);
}

} // namespace kvb

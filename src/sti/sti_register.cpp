#include "sti/sti_register.h"
#include "kvbreg32.h"
#include "sti/era.h"
#include <objbase.h>
#include <sti.h>

namespace kvb {
namespace {

constexpr char kEnrolProgram[] = "\\kvbenrol.exe ";
constexpr DWORD kStiVersion = 2;

using StiCreateInstanceFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, IStillImageW**, IUnknown*);

// ANSI first; text the ANSI code page refuses is tried as OEM text.
bool ToWide(const char* text, WCHAR (&wide)[MAX_PATH])
{
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH))
        return true;
    return MultiByteToWideChar(CP_OEMCP, 0, text, -1, wide, MAX_PATH) != 0;
}

void CallService(IStillImageW* sti, const char* appName, const char* commandLine, HWND window)
{
    WCHAR wideName[MAX_PATH];
    if (!ToWide(appName, wideName))
        return;
    if (!commandLine) {
        sti->UnregisterLaunchApplication(wideName);
        return;
    }
    WCHAR wideCommand[MAX_PATH];
    if (!ToWide(commandLine, wideCommand))
        return;
    sti->RegisterLaunchApplication(wideName, wideCommand);
    // Made whatever the service answered: the registering application handles the press.
    if (window)
        PostMessageA(window, RegisterWindowMessageA(KVBREG32_MSG_SCANNER_BUTTON), 0, 0);
}

} // namespace

bool BuildEnrolCommandLine(const char* appName, const char* appPath, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = '\0';
    size_t dirLen = 0;
    for (size_t i = 0; appPath[i] != '\0'; ++i)
        if (appPath[i] == '\\')
            dirLen = i;
    size_t nameLen = lstrlenA(appName);
    size_t need = dirLen + (sizeof kEnrolProgram - 1) + nameLen + 2;   // "#" and the NUL
    if (need > outSize)
        return false;
    char* p = out;
    CopyMemory(p, appPath, dirLen);
    p += dirLen;
    CopyMemory(p, kEnrolProgram, sizeof kEnrolProgram - 1);
    p += sizeof kEnrolProgram - 1;
    CopyMemory(p, appName, nameLen);
    p += nameLen;
    p[0] = '#';
    p[1] = '\0';
    return true;
}

int StiRegisterLaunchApp(const char* appName, const char* appPath, int reg, HWND window)
{
    if (!appName || !IsStillImageEra())
        return 1;
    char commandLine[MAX_PATH];
    if (lstrlenA(appName) >= MAX_PATH)
        return 1;
    if (reg && (!appPath || !BuildEnrolCommandLine(appName, appPath, commandLine, sizeof commandLine)))
        return 1;

    HRESULT init = CoInitialize(nullptr);
    if (HMODULE library = LoadLibraryA("sti.dll")) {
        auto create = reinterpret_cast<StiCreateInstanceFn>(
            reinterpret_cast<void*>(GetProcAddress(library, "StiCreateInstance")));
        IStillImageW* sti = nullptr;
        // The calling program's instance, not this library's.
        if (create && SUCCEEDED(create(GetModuleHandleA(nullptr), kStiVersion, &sti, nullptr)) && sti) {
            CallService(sti, appName, reg ? commandLine : nullptr, window);
            sti->Release();
        }
        FreeLibrary(library);
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return 1;
}

} // namespace kvb

// SPDX-License-Identifier: MIT
// kvbenrol: the program that the still-image service starts when the scanner's button is
// pressed for an application. It hands the press to the library, which tells the running
// application or starts it. It shows nothing: the service starts it without a console.
#include "enrol_command_line.h"
#include "kvbreg32.h"
#include "regdb/layout.h"
#include "still_image_args.h"

namespace {

constexpr int kExitDispatched = 0;
constexpr int kExitNoName = 2;
// A record stores the first kvb::kStoredNameChars characters of a name, while the service
// is given the whole name and passes it on whole: only the stored part can match the record.
constexpr size_t kStoredNameChars = kvb::kStoredNameChars;

std::string OwnFileName()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return "kvbenrol.exe";
    std::string full(path, n);
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::string name;
    if (!kvbenrol::ApplicationNameFrom(GetCommandLineA(), OwnFileName(), name))
        return kExitNoName;
    if (name.size() > kStoredNameChars)
        name.resize(kStoredNameChars);
    // Only this program knows which scanner and which of its buttons the press came from:
    // the library writes them into the press's entry as it writes it, so that the
    // application that asks for its press finds the entry whole.
    kvbenrol::StillImageArgs sti = kvbenrol::StillImageArgsFrom(GetCommandLineA());
    LaunchApplicationEx(name.c_str(), sti.device.c_str(), sti.event.c_str());
    return kExitDispatched;
}

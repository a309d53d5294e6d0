// SPDX-License-Identifier: MIT
// kvbdemo: the library's story told end to end, with every other program of it played
// by a copy of this demo in another process.
#include "kvbreg32.h"
#include "roles.h"
#include "show.h"
#include <objbase.h>
#include <shlobj.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string SelfPath()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

// Takes everything before the last backslash, so the result has no trailing one and callers add
// their own: C:\demo\kvbdemo.exe gives C:\demo.
std::string SelfDir()
{
    std::string path = SelfPath();
    return path.substr(0, path.find_last_of('\\'));
}

// Flushed at once, as in Say, because child processes write to the same console: text left in this
// process's buffer would appear after theirs.
void Heading(const char* text)
{
    std::printf("\n== %s ==\n", text);
    std::fflush(stdout);
}

void Say(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string Hex(UINT_PTR value)
{
    char text[20];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

// Lines of a role's log that start with `prefix`, joined for printing.
int CountLines(const std::string& log, const std::string& prefix)
{
    int n = 0;
    for (const auto& line : LogLines(log))
        n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Returns the first matching line whole, prefix included. Callers cut the prefix off by its
// length, and a log without a match gives the text "(nothing)" instead of an empty string, so that
// it can be printed as it is.
std::string LineStarting(const std::string& log, const std::string& prefix)
{
    for (const auto& line : LogLines(log))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    return "(nothing)";
}

// The demo's prefix is its own: each run starts from an empty database and launch list.
void StartAfresh()
{
    DeleteFileA(DatabasePath().c_str());
    // Dropping the last three characters keeps the dot: AUTOLNCH.REG becomes AUTOLNCH. and then
    // AUTOLNCH.LOG.
    DeleteFileA((DatabasePath().substr(0, DatabasePath().size() - 3) + "LOG").c_str());   // the press log
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\StillImage\\Registered Applications");
}

void FirstUse()
{
    Heading("1. The database is created on first use");
    StartAfresh();
    Say("No " + DatabasePath() + " yet. The first call of any process creates it:");
    // Called before ShowDatabase, which runs kvbreg in another process, so that the file is
    // created by this call and not by the tool.
    DWORD polling = CheckPollingState();
    ShowDatabase();
    Say("CheckPollingState() = " + std::to_string(polling) + " (button polling is on in a new database).");
    Say("\"not every user may write it\" is right under Wine, which keeps no access entries on files (only "
        "Unix mode bits), so the entry that lets every user write is never there; on Windows, \"kvbreg share\" "
        "run elevated adds it.");
}

// Runs in the copy that sees Windows NT 4.0, where the legacy button manager is told
// of the polling switch by a broadcast.
int PollingOutsideTheEra()
{
    RoleProcess listener = StartRole(SelfPath(), "listen", "NimbrelButtonPoll");
    Say("A listener window runs in another process (pid " + std::to_string(GetProcessId(listener.process)) +
        "), standing in for the legacy button manager.");
    for (int state : {0, 1}) {
        DWORD start = GetTickCount();
        BOOL result = SetPollingState(state);
        DWORD took = GetTickCount() - start;
        // The listener logs a message as its name and the wParam in hex, so for state 0 the line
        // looked for is "NimbrelButtonPoll 0". Putting the state in the prefix keeps the second
        // round from finding the first round's line. The log is read without a wait: the line has
        // to be written by the time SetPollingState returns.
        std::string heard = LineStarting(listener.log, "NimbrelButtonPoll " + std::to_string(state));
        Say("SetPollingState(" + std::to_string(state) + ") = " + (result ? "TRUE" : "FALSE") + " after " +
            std::to_string(took) + " ms; the listener received: " + heard +
            "; CheckPollingState() now reads " + std::to_string(CheckPollingState()) + ".");
    }
    Say("SetPollingState(-1) = " + std::string(SetPollingState(-1) ? "TRUE" : "FALSE") + " (refused; nothing stored or sent).");
    StopRole(listener);
    return 0;
}

// Runs the older-Windows half in a separate executable, kvbdemo_nt40.exe, which reaches
// PollingOutsideTheEra through the "polling" argument, and then makes the call in this process for
// comparison.
void Polling()
{
    Heading("2. Button polling, on a Windows version without the still-image service");
    std::string copy = SelfDir() + "\\kvbdemo_nt40.exe";
    RoleProcess older;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + copy + "\" polling";
    // CreateProcess takes a writable command line, hence a local string passed as &line[0] here
    // and in the other starts.
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 30000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    DWORD start = GetTickCount();
    SetPollingState(1);
    Say("Here, in the still-image era, SetPollingState(1) only stores the switch: it took " +
        std::to_string(GetTickCount() - start) + " ms, with no broadcast.");
}

void Registration()
{
    Heading("3. Applications register");
    UINT message = InstallLaunchApp("Scan Desk", "C:\\Apps\\Scan\\scan.exe");
    Say("A setup program installs \"Scan Desk\": InstallLaunchApp = " + Hex(message) +
        ", the number of the \"ScannerButton\" message.");
    Say("That number is Windows' own: it numbers registered messages from 0xC000 up in the order a session "
        "first asks for them, so it differs between machines and boots, and an application compares with what "
        "the registration returned, never with a fixed " + Hex(message) + ".");
    Say("A setup script installs the maker's \"Zelkor Quorvane\" with the command-line tool; it becomes the "
        "default application:");
    Kvbreg("install \"Zelkor Quorvane\" \"C:\\Zelkor\\quorvane.exe /button\"");
    Say("The warning is right: this machine has no C:\\Zelkor (a real setup copies the program first), so a press "
        "would find nothing to start; the record is stored all the same, and exit code 0 lets the setup go on.");
    ShowDatabase();
    ShowStillImageList();

    // Started before RegisterLaunchApp, since a window created afterwards would miss the message.
    RoleProcess listener = StartRole(SelfPath(), "listen", "NewRegistry");
    RoleProcess photo = StartRole(SelfPath(), "listen", "ScannerButton");
    Say("A scanning application \"Photo Tool\" registers its window " + Hex(reinterpret_cast<UINT_PTR>(photo.window)) +
        " while a listener runs in another process.");
    RegisterLaunchApp(photo.window, "Photo Tool", "C:\\Photo\\phototool.exe", 0);
    // Allows up to five seconds for the line to arrive. The log file outlives the process, so it
    // can still be read after StopRole.
    WaitForLine(listener.log, "NewRegistry", 5000);
    StopRole(listener);
    Say("The listener received: " + LineStarting(listener.log, "NewRegistry") + " (wParam = the registering window).");
    Kvbreg("show \"photo tool\"");
    ShowStillImageList();
    StopRole(photo);

    Say("\"Scan Desk\" is unregistered:");
    Kvbreg("unregister \"Scan Desk\"");
    ShowDatabase();
    Say("The default application is now \"Photo Tool\", and that is right: the default is a position in the "
        "list, not a name, a removal does not shift it, and \"Photo Tool\" moved up into position 1 (no call of "
        "the library picks an application by the default).");
    ShowStillImageList();
}

// The window a scanning application's role logged ("window HEX").
HWND WindowFromLog(const std::string& log)
{
    // The seven skipped characters are "window ". When no such line exists, LineStarting's
    // "(nothing)" leaves "g)", which strtoul reads as 0, so the result is a null handle.
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(
        std::strtoul(LineStarting(log, "window ").c_str() + 7, nullptr, 16)));
}

int ScannerButtons(const std::string& log)
{
    return CountLines(log, "ScannerButton");
}

// Runs a command line to its end (bounded); its exit code, or 999 when it did not start.
DWORD RunToEnd(std::string line)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Stays 999 if the process cannot be started. If the 20 seconds below run out first, the code
    // read is STILL_ACTIVE, 259, and the process is left running.
    DWORD code = 999;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return code;
    WaitForSingleObject(pi.hProcess, 20000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The user starts the scanning application; it registers its window and asks whether a
// press started it.
RoleProcess StartByHand(const std::string& command, const std::string& log)
{
    RoleProcess running;
    running.log = log;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = command;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return running;
    CloseHandle(pi.hThread);
    running.process = pi.hProcess;
    // The role logs "pending" after its "window" line, so once this one is there the handle can be
    // read too.
    WaitForLine(log, "pending");
    running.window = WindowFromLog(log);
    // Cutting 8 characters removes "pending " and leaves the two answers, such as "0 then 0".
    Say("The user starts it; it registers its window " + Hex(reinterpret_cast<UINT_PTR>(running.window)) +
        ", and PushLaunchPending answers " + LineStarting(log, "pending").substr(8) + ": no press started it.");
    Say("Its window has received " + std::to_string(ScannerButtons(log)) + " \"ScannerButton\" all the same: "
        "in the still-image era every registration that reaches the service posts one. It is not a press; "
        "examples/README.md shows how an application tells the two apart.");
    return running;
}

// Counts the messages before and after and reports the difference, because the log already holds
// the one that came with the registration: 1 before and 2 after means one for this press.
void PressWhileRunning(const RoleProcess& running)
{
    int before = ScannerButtons(running.log);
    LaunchApplication("demo scanner");
    Sleep(300);
    Say("The button is pressed: LaunchApplication(\"demo scanner\") (the name without regard to letter case). "
        "The running instance received " + std::to_string(ScannerButtons(running.log) - before) +
        " \"ScannerButton\", one per press; nothing was started.");
}

// The still-image service's way: on a button event it runs the command line registered for
// the application, with the device and the event filled in.
void PressThroughTheService(const RoleProcess& running)
{
    std::string registered = StillImageCommand("Demo Scanner");
    std::string filled = registered;
    for (auto [mark, value] : {std::pair<std::string, std::string>{"%1", "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000"},
                               {"%2", "{A6C5A715-8C6E-11D2-977A-0000F87A926F}"}}) {
        // Each mark is replaced at its first occurrence, and a command line without it stays as it
        // is. The result is built in a copy, so the registered form can still be shown beside it.
        size_t at = filled.find(mark);
        if (at != std::string::npos)
            filled.replace(at, mark.size(), value);
    }
    Say("The still-image service presses for it too: it registered the command line " + registered +
        ", and on a button event runs " + filled);
    int before = ScannerButtons(running.log);
    // An empty string means no command line was read from the registry key, so there is nothing to
    // run and 999 is reported, the same number RunToEnd gives when a start fails.
    DWORD enrolExit = registered.empty() ? 999 : RunToEnd(filled);
    Sleep(300);
    Say("kvbenrol.exe took the name up to the last \"#\" and handed the press to the library (exit code " +
        std::to_string(enrolExit) + "); the running instance received " +
        std::to_string(ScannerButtons(running.log) - before) + " more \"ScannerButton\".");
}

// The application is closed: it stays registered, and the next press starts it.
void PressWhileClosed(const std::string& log)
{
    // The earlier run's log also has a "pending" line at this path, and the wait below would take
    // it for the new one. The process that wrote it must have ended by now; ButtonPress stops it
    // first.
    DeleteFileA(log.c_str());
    LaunchApplication("Demo Scanner");
    WaitForLine(log, "pending");
    // The role logs "pending" before it starts pumping messages, so posted "ScannerButton"
    // messages are logged only after that line.
    Sleep(300);
    Say("The user closes it; it stays registered (it does not unregister at exit). The button is pressed "
        "again: the application is started from its command line. PushLaunchPending with its own command line "
        "answered " + LineStarting(log, "pending").substr(8) + ", and its window received " +
        std::to_string(ScannerButtons(log)) + " \"ScannerButton\" (one through the launch hand-over, one from "
        "the still-image registration): one press, told three ways. An application takes it from "
        "PushLaunchPending alone (examples/scan_app.c).");
    ShowDatabase();
    Say("\"last launched\" reads in capitals: PushLaunchPending compares without regard to letter case and "
        "stores the path back as it compared it; the next press writes it afresh, and what is started is the "
        "record's command line, never this copy.");
    // The library started this process, so there is no handle to it here. With only the window
    // set, StopRole posts WM_CLOSE and cannot wait, and the pause after it gives the process time
    // to leave before the entry and the log are removed.
    RoleProcess started;
    started.window = WindowFromLog(log);
    StopRole(started);
    Sleep(300);
    UnregisterLaunchApp("Demo Scanner");
    DeleteFileA(log.c_str());
}

// An application whose program has since been deleted.
void PressForAMissingProgram()
{
    std::string program = SelfDir() + "\\oldviewer.exe";
    CopyFileA(SelfPath().c_str(), program.c_str(), FALSE);
    InstallLaunchApp("Old Viewer", program.c_str());
    DeleteFileA(program.c_str());
    Say("\"Old Viewer\" is installed as " + program + ", and its program is then deleted. Support staff "
        "press the button for it with the tool:");
    Kvbreg("launch \"Old Viewer\"");
    Say("The press found no program: the application is dropped.");
    ShowDatabase();
    Say("\"launch pending yes\" is right: a press marks the launch pending before it tries the start, and a "
        "failed start does not take the mark back; it waits for the next start of that command line, which "
        "PushLaunchPending then tells it was started by a press (this program is gone, so none will come).");
    ShowStillImageList();
}

// examples/scan_app's window once it has started (its title no longer says "starting"),
// other than `previous`; null past the bound.
HWND ReadyExampleWindow(HWND previous)
{
    // Polls every 20 ms for at most 15 seconds. A window without a title is passed over as well,
    // since GetWindowTextA then returns 0.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(20)) {
        HWND window = FindWindowA("ExampleScanAppWindow", nullptr);
        char title[128] = "";
        // `previous` keeps a window that is still closing from being taken for that of the next
        // start.
        if (window && window != previous && GetWindowTextA(window, title, sizeof title) &&
            !std::strstr(title, "starting"))
            return window;
    }
    return nullptr;
}

// As the user closes it: after everything posted to it before.
void CloseAndWait(HWND window)
{
    if (!window)
        return;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Opened before the close is posted: afterwards the process may already be gone, and its id
    // could no longer be opened.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // PostMessage queues it, whereas SendMessage would overtake posted messages still waiting, and
    // a press could go uncounted.
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (process) {
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
}

// The scanning application of examples/, which follows the rule, counted in its own file.
void TheExampleApplication()
{
    std::string scans = TempFile("scans");
    std::string command = "\"" + SelfDir() + "\\scan_app.exe\" \"" + scans + "\"";
    InstallLaunchApp("Example Scan App", command.c_str());
    Say("examples/scan_app.c follows the rule of examples/README.md: it drops the \"ScannerButton\" its registration brings, takes "
        "the press that started it from PushLaunchPending alone, and writes a line per scan.");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = command;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    HWND byHand = ReadyExampleWindow(nullptr);
    std::string counted = std::to_string(LogLines(scans).size());
    LaunchApplication("Example Scan App");
    CloseAndWait(byHand);
    Say("Started by hand: " + counted + " scans. One press while it runs, then it is closed: " +
        std::to_string(LogLines(scans).size()) + " scan.");
    LaunchApplication("Example Scan App");
    CloseAndWait(ReadyExampleWindow(byHand));
    Say("One press while it is closed starts it: " + std::to_string(LogLines(scans).size()) +
        " scans in all, one per press.");
    UnregisterLaunchApp("Example Scan App");
    DeleteFileA(scans.c_str());
}

// The steps depend on each other: the running instance serves two kinds of press and has to be
// stopped before PressWhileClosed reuses its log path, and "Demo Scanner" is unregistered there,
// before the two applications that follow.
void ButtonPress()
{
    Heading("4. A button press reaches the application");
    std::string log = TempFile("scanner");
    // The quoted log path and name are arguments 2 and 3 of the "scanapp" role. The role passes
    // its own command line back to the library, so the same string is used for installing and for
    // starting by hand.
    std::string command = "\"" + SelfPath() + "\" scanapp \"" + log + "\" \"Demo Scanner\"";
    InstallLaunchApp("Demo Scanner", command.c_str());
    Say("A setup program installs \"Demo Scanner\" with the command line " + command);
    RoleProcess running = StartByHand(command, log);
    PressWhileRunning(running);
    PressThroughTheService(running);
    StopRole(running);
    PressWhileClosed(log);
    TheExampleApplication();
    PressForAMissingProgram();
}

void SetRunValue()
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const char value[] = "C:\\Legacy\\kvbwatch.exe";
    // sizeof counts the terminating null, which a REG_SZ value has to include: 22 characters, 23
    // bytes.
    RegSetValueExA(key, "kvbwatch", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
}

bool RunValuePresent()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return false;
    bool present = RegQueryValueExA(key, "kvbwatch", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

std::string MakeManagerShortcut(const std::string& target)
{
    char startup[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, startup)))
        return "";
    std::string link = std::string(startup) + "\\Button Manager.lnk";
    CoInitialize(nullptr);
    IShellLinkA* shell = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shell)))) {
        shell->SetPath(target.c_str());
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
            file->Save(wide, TRUE);
            file->Release();
        }
        shell->Release();
    }
    CoUninitialize();
    return link;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Sets up three traces of the legacy manager, namely a running window, a Run value and a shortcut
// to a program file, runs the update through rundll32, and then checks each one by itself.
void Update()
{
    Heading("5. The machine moves to the still-image service");
    std::string legacyDir = SelfDir() + "\\legacy";
    CreateDirectoryA(legacyDir.c_str(), nullptr);
    std::string program = legacyDir + "\\KVBWATCH.EXE";
    CopyFileA(SelfPath().c_str(), program.c_str(), FALSE);
    // Started from this executable, not from the copy, so the copy is not in use and can be
    // deleted; Windows refuses to delete a running program's file.
    RoleProcess manager = StartRole(SelfPath(), "manager", "");
    SetRunValue();
    std::string link = MakeManagerShortcut(program);
    Say("The legacy button manager runs (window of class \"NimbrelClass\"), starts from the Run value \"kvbwatch\", "
        "and has a Startup shortcut " + link + " to " + program + ".");

    std::string line = "rundll32.exe \"" + SelfDir() + "\\kvbreg32.dll\",UpdateButtonSupport";
    Say("Running: " + line);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    DWORD start = GetTickCount();
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 60000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    Say("It took " + std::to_string(GetTickCount() - start) + " ms.");
    bool managerGone = WaitForSingleObject(manager.process, 5000) == WAIT_OBJECT_0;
    Say(std::string("The legacy manager ") +
        (managerGone ? "was asked to close (" + std::to_string(CountLines(manager.log, "closed")) + " WM_CLOSE) and has exited"
                     : "is still running") + ".");
    Say(std::string("The Run value \"kvbwatch\" is ") + (RunValuePresent() ? "still there" : "removed") + ".");
    Say(std::string("The shortcut is ") + (Exists(link) ? "still there" : "deleted") + ", the manager's program " +
        (Exists(program) ? "still there" : "deleted") + ".");
    Say("Every registered application is in the still-image launch list:");
    ShowDatabase();
    ShowStillImageList();
    // Also right for a manager that has exited: the post to a destroyed window fails, the wait
    // ends at once, and the handle is closed.
    StopRole(manager);
    RemoveDirectoryA(legacyDir.c_str());
}

void Support()
{
    Heading("6. Support staff check a database");
    Say("The live database, for a script:");
    Kvbreg("list --json");
    Kvbreg("check");
    Say("Both problems are the demo's own: neither program was ever copied to this machine. \"kvbreg check\" "
        "finds such an entry before a press does, which would unregister it.");
    Say("What became of the last presses, from the press log beside the database:");
    Kvbreg("log -n 4");
    // A copy as a user might send it in: cut short by a crash, its default past the end.
    std::string copy = TempFile("sent-in");
    copy.replace(copy.size() - 4, 4, ".reg");
    CopyFileA(DatabasePath().c_str(), copy.c_str(), FALSE);
    HANDLE h = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        SetFilePointer(h, 6, nullptr, FILE_BEGIN);
        // Written at offset 6, low byte first: the bytes 9, 0 are the 16-bit number 9.
        const BYTE defaultApp[2] = {9, 0};
        DWORD put = 0;
        WriteFile(h, defaultApp, sizeof defaultApp, &put, nullptr);
        // SetEndOfFile ends the file where the pointer stands, here 150 bytes before the old end:
        // a copy of 1000 bytes keeps 850.
        SetFilePointer(h, -150, nullptr, FILE_END);
        SetEndOfFile(h);
        CloseHandle(h);
    }
    Say("A copy a user sent in, cut short and with DefaultApp 9, checked without touching the live one:");
    Kvbreg("check --file \"" + copy + "\"");
    DeleteFileA(copy.c_str());
    Say("A bad argument changes nothing and says why in one line:");
    Kvbreg("install \"Scan Desk\"");
}

} // namespace

int main(int argc, char** argv)
{
    // Checked here because this part belongs to the demo's own story and RunRole does not know it.
    if (argc >= 2 && std::string(argv[1]) == "polling")
        return PollingOutsideTheEra();
    int role = RunRole(argc, argv);
    // A role has by now run its whole message loop, and returning keeps the copy from telling the
    // story itself.
    if (role >= 0)
        return role;
    std::printf("kvbreg32 demo: the list of applications a scanner's button starts or tells.\n");
    FirstUse();
    Polling();
    Registration();
    ButtonPress();
    Update();
    Support();
    std::printf("\nDone.\n");
    return 0;
}

/* SPDX-License-Identifier: MIT */
/* Compiled with UNICODE defined and linked into each caller: the plain names of the calls
 * that take text stand for their wide-character forms, as in Windows' own headers (wide
 * strings passed to the ANSI forms would not compile with -Werror). No C runtime. */
#ifndef UNICODE
#error "compile with -DUNICODE"
#endif
#include <kvbreg32.h>

/* Installs, finds alone and removes an application through the wide forms, in an empty
 * database; the number of answers that were not the documented ones. */
int check_wide_calls(UINT message)
{
    static const WCHAR name[] = L"Wide Caller";
    static const WCHAR line[] = L"C:\\WideCaller\\caller.exe /scan";
    int failed = 0;
    failed += InstallLaunchApp(name, line) != message;
    failed += IsAppAlone(line) != TRUE;
    failed += UnregisterLaunchApp(name) != TRUE;
    failed += IsAppAlone(line) != FALSE;
    return failed;
}

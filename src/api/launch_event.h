// The launch event "kvbwatchAppLaunched": a named, manual-reset event that carries a
// button press from the launch dispatch to the application it starts.
#pragma once
#include <windows.h>

namespace kvb {

// This process's handle; null when the event could not be created.
HANDLE LaunchEvent();

} // namespace kvb

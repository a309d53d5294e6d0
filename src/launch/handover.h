// SPDX-License-Identifier: MIT
// The hand-over of a press to the application the launch dispatch starts: the named,
// manual-reset event "kvbwatchAppLaunched", signalled before the start and taken by the
// first application that registers a window after it.
#pragma once
#include "regdb/dblock.h"

namespace kvb {

// This process's handle of the event, from DllMain: the first process creates it not
// signalled, the others open the same object. Without it the library still works,
// minus the hand-over.
void OpenHandover();
void CloseHandover();

// A press is on its way to an application about to be started.
void SignalHandover();
// The start failed: no application is coming for the press.
void CancelHandover();
// True for the one caller that finds the press there; it is reset in the same step.
// The database lock makes the test and the reset one step, so that two applications
// registering at once cannot both take it.
bool TakeHandover(const RegDbLock& held);

} // namespace kvb

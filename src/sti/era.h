#pragma once

namespace kvb {

// The running system has the operating system's still-image event service: a major
// version above 4, or the Windows 9x family from minor version 10 on.
bool IsStillImageEra();

} // namespace kvb

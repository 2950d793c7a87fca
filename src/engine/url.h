// Web addresses opened in the player's browser. Only http and https addresses are opened. The
// opener is a seam: by default an address is only logged (tests, the headless game); the
// desktop game installs the system's browser with UseSystemBrowser().
#pragma once

#include <functional>
#include <string>

namespace engine {

// True when the address was handed to the opener; false (logged) when it was refused or failed.
bool OpenURL(const std::string& url);
// `opener` returns whether it could open the address; an empty one restores the default.
void SetUrlOpener(std::function<bool(const std::string&)> opener);
void UseSystemBrowser();

}  // namespace engine

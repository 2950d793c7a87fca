/*
 * Answers whether motion should be reduced by asking the platform first and reading GTK's settings
 * file only when the platform has no answer. The file is read afresh on each call that gets that
 * far.
 */
#include "data/accessibility.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "engine/system_wishes.h"

namespace zumbly {

namespace {

std::string Trim(std::string s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  // Text of blanks only leaves a equal to b, which gives an empty string.
  return s.substr(a, b - a);
}

}  // namespace

std::optional<bool> SystemPrefersReducedMotion() {
  if (std::optional<bool> wish = engine::PlatformPrefersReducedMotion()) return wish;  // the browser's
  std::string dir;
  // Only absolute paths count: with XDG_CONFIG_HOME set to "conf" and HOME to "/home/u", the
  // folder is "/home/u/.config".
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') dir = std::string(home) + "/.config";
  else return std::nullopt;
  std::ifstream in(dir + "/gtk-3.0/settings.ini");
  if (!in) return std::nullopt;
  // Only the [Settings] group holds it; a long or odd line is skipped, never trusted.
  std::string line;
  bool inSettings = false;
  std::optional<bool> wish;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      inSettings = line == "[Settings]";
      continue;
    }
    size_t eq = line.find('=');
    // The npos test must stay ahead of the substr that uses eq.
    if (!inSettings || eq == std::string::npos || Trim(line.substr(0, eq)) != "gtk-enable-animations") continue;
    std::string v = Trim(line.substr(eq + 1));
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The setting is the opposite of the wish: animations off means reduced motion. A later valid
    // line overrides an earlier one, while an invalid value leaves the earlier answer standing.
    if (v == "0" || v == "false") wish = true;
    else if (v == "1" || v == "true") wish = false;
    else engine::Log::Warning("settings: gtk-enable-animations = \"{}\" is not a yes or no; ignored", v);
  }
  return wish;
}

}  // namespace zumbly

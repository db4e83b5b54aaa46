#pragma once

#include <QString>

namespace tagwright::platform {
class SettingsStore;
}

namespace tagwright::browser {

// The browser's settings, all in one section of the settings store. Each value is an address
// read the same way as one typed in the address box.
inline constexpr const char* kBrowserSection = "Browser";
inline constexpr const char* kHomePageKey = "HomePage";
inline constexpr const char* kSearchPageKey = "SearchPage";
inline constexpr const char* kStartAddressKey = "StartAddress";

// Built into the program where they can be, so that Home and a preview work with no network.
inline constexpr const char* kDefaultHomePage = "qrc:/pages/home.html";
inline constexpr const char* kDefaultSearchPage = "https://duckduckgo.com/";
// The page a preview shows when no editor window is active.
inline constexpr const char* kDefaultStartAddress = "qrc:/pages/start.html";

QString homePage(platform::SettingsStore& settings);
QString searchPage(platform::SettingsStore& settings);
QString startAddress(platform::SettingsStore& settings);

}  // namespace tagwright::browser

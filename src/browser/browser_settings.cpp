/*
 * Looks up the browser's home, search and start addresses in the settings store, handing it a
 * built-in address as the default for each.
 */
#include "browser/browser_settings.h"

#include "platform/app_info.h"
#include "platform/settings_store.h"

namespace tagwright::browser {

namespace {

// Keys and defaults are decoded as Latin-1, so an address constant with other characters would be
// garbled.
QString readAddress(platform::SettingsStore& settings, const char* key, const char* defaultValue) {
  return settings.getSetting(platform::appTitle(), QString::fromLatin1(kBrowserSection),
                             QString::fromLatin1(key), QString::fromLatin1(defaultValue));
}

}  // namespace

QString homePage(platform::SettingsStore& settings) {
  return readAddress(settings, kHomePageKey, kDefaultHomePage);
}

QString searchPage(platform::SettingsStore& settings) {
  return readAddress(settings, kSearchPageKey, kDefaultSearchPage);
}

QString startAddress(platform::SettingsStore& settings) {
  return readAddress(settings, kStartAddressKey, kDefaultStartAddress);
}

}  // namespace tagwright::browser

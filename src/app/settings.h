#pragma once

#include <QString>

#include "platform/settings_store.h"

namespace tagwright::app {

// The main window's persisted view options and placement: names, formats and defaults.
// Read when the main window loads, written only at an orderly shutdown.
namespace settings {

inline constexpr const char* kView = "View";
inline constexpr const char* kMain = "Main";
inline constexpr const char* kToolbar = "Toolbar";
inline constexpr const char* kStatusbar = "Statusbar";
inline constexpr const char* kTop = "Top";
inline constexpr const char* kLeft = "Left";
inline constexpr const char* kHeight = "Height";
inline constexpr const char* kWidth = "Width";
inline constexpr const char* kWindowState = "WindowState";

inline constexpr float kDefaultTop = 105;
inline constexpr float kDefaultLeft = 105;
inline constexpr float kDefaultHeight = 6045;
inline constexpr float kDefaultWidth = 7680;

inline constexpr int kStateNormal = 0;
inline constexpr int kStateMinimised = 1;
inline constexpr int kStateMaximised = 2;

// "True"/"False"; anything else that cannot be read as a Boolean gives the default.
bool readBool(platform::SettingsStore& store, const char* section, const char* key, bool fallback);
// Decimal text read as a single-precision number; unreadable text, or a number beyond the range
// of int, gives the default.
float readNumber(platform::SettingsStore& store, const char* section, const char* key,
                 float fallback);

// A value as it is written, for SettingsStore::saveSettings: all of a shutdown's go in one write.
platform::Setting boolSetting(const char* section, const char* key, bool value);
platform::Setting numberSetting(const char* section, const char* key, double value);

QString boolText(bool value);
QString numberText(double value);

}  // namespace settings
}  // namespace tagwright::app

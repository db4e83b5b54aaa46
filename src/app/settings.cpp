#include "app/settings.h"

#include <cmath>

#include "platform/app_info.h"
#include "platform/settings_store.h"

namespace tagwright::app::settings {
namespace {

QString latin1(const char* s) { return QString::fromLatin1(s); }

}  // namespace

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString numberText(double value) {
  // Decimal text to single precision: "105", "6045", "1574.5".
  return QString::number(value, 'g', 7);
}

bool readBool(platform::SettingsStore& store, const char* section, const char* key,
              bool fallback) {
  const QString text =
      store.getSetting(platform::appTitle(), latin1(section), latin1(key), boolText(fallback))
          .trimmed();
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  // A number reads as a Boolean too: zero is False, anything else True.
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (ok && std::isfinite(number)) return number != 0;
  return fallback;
}

float readNumber(platform::SettingsStore& store, const char* section, const char* key,
                 float fallback) {
  const QString text =
      store.getSetting(platform::appTitle(), latin1(section), latin1(key), numberText(fallback))
          .trimmed();
  bool ok = false;
  const float number = text.toFloat(&ok);
  // Every number setting is a whole number of twips or a state: one beyond the range of int
  // (where 2^31 is the first float past it) cannot have been written by the program.
  constexpr float kIntLimit = 2147483648.0f;
  return ok && std::isfinite(number) && number >= -kIntLimit && number < kIntLimit ? number
                                                                                     : fallback;
}

platform::Setting boolSetting(const char* section, const char* key, bool value) {
  return {latin1(section), latin1(key), boolText(value)};
}

platform::Setting numberSetting(const char* section, const char* key, double value) {
  return {latin1(section), latin1(key), numberText(value)};
}

}  // namespace tagwright::app::settings

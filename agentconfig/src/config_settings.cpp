/*
 * Moves the agent's settings between the configuration store and the members of ConfigSettings.
 * One table ties each section and key to a member, and both Load and Save walk it, so a setting
 * added there is read and written alike. Load makes two passes: the first reads each key with a
 * fixed default, the second replaces texts that came back empty. User, password and database name
 * come last, because their replacements depend on the product and type settled just before.
 */
#include "config_settings.h"

#include "products.h"
#include "stored_password.h"

#include <merix/config.h>

#include <array>
#include <cwchar>

namespace agentconfig {
namespace {

constexpr int kValueUnits = 1024;

struct Key {
  const wchar_t* section;
  const wchar_t* key;
  std::wstring ConfigSettings::*field;
};

// The order of the rows matters: Load pairs row i with defaults[i], so a row that is added or
// moved needs the same change there.
const std::array<Key, 13>& Keys() {
  static const std::array<Key, 13> keys{{
      {L"config", L"serverip", &ConfigSettings::serverip},
      {L"config", L"assistport", &ConfigSettings::assistport},
      {L"dbbase", L"factory", &ConfigSettings::factory},
      {L"dbbase", L"type", &ConfigSettings::type},
      {L"dbbase", L"linkmode", &ConfigSettings::linkmode},
      {L"dbbase", L"ip", &ConfigSettings::ip},
      {L"dbbase", L"port", &ConfigSettings::port},
      {L"dbbase", L"user", &ConfigSettings::user},
      {L"dbbase", L"pwd", &ConfigSettings::pwd},
      {L"dbbase", L"name", &ConfigSettings::name},
      {L"dbbase", L"accesspath", &ConfigSettings::accesspath},
      {L"dbbase", L"system_mdw", &ConfigSettings::system_mdw},
      {L"dbbase", L"nameevent", &ConfigSettings::nameevent},
  }};
  return keys;
}

std::wstring Read(const wchar_t* section, const wchar_t* key, const std::wstring& fallback) {
  wchar_t value[kValueUnits];
  return AfxGetConfigString(section, key, value, kValueUnits, fallback.c_str());
}

void FillEmpty(std::wstring& value, const std::wstring& fallback) {
  if (value.empty()) value = fallback;
}

// An empty plain password gives an empty stored text and skips the conversion.
std::wstring StoredDefaultPassword(int product, int type) {
  const std::wstring plain = DefaultPlainPassword(product, type);
  std::wstring stored;
  if (!plain.empty()) MakeStoredPassword(plain, &stored);
  return stored;
}

// Text that doesn't start with a number gives 0, and trailing text is ignored: "3" gives 3, "12x"
// gives 12, "" gives 0.
int Number(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

}  // namespace

void ConfigSettings::Load() {
  const std::wstring fallbackPwd = StoredDefaultPassword(3, kDbMsSql);
  const std::array<std::wstring, 13> defaults{L"127.0.0.1",       L"6698", L"3",  L"1",        L"1",
                                              L"127.0.0.1",       L"1433", L"sa", fallbackPwd, L"wx2008db",
                                              kAccessPlaceholder, L"",     L""};
  for (size_t i = 0; i < Keys().size(); ++i)
    this->*Keys()[i].field = Read(Keys()[i].section, Keys()[i].key, defaults[i]);
  FillEmpty(serverip, L"127.0.0.1");
  FillEmpty(assistport, L"6698");
  FillEmpty(factory, L"3");
  FillEmpty(type, L"1");
  FillEmpty(linkmode, L"1");
  FillEmpty(ip, L"127.0.0.1");
  FillEmpty(port, L"1433");
  FillEmpty(accesspath, kAccessPlaceholder);
  // Both parse their text members, so factory and type must be filled before this line.
  const int product = Product(), dbType = Type();
  FillEmpty(user, DefaultUser(product, dbType));
  FillEmpty(pwd, StoredDefaultPassword(product, dbType));
  FillEmpty(name, DefaultDbName(product, dbType));
}

bool ConfigSettings::Save() const {
  bool all = true;
  // The write stands before "&& all", so a failed key doesn't stop the later ones from being
  // written; the result is still false.
  for (const Key& k : Keys()) all = AfxSetConfigString(k.section, k.key, (this->*k.field).c_str()) && all;
  return all;
}

int ConfigSettings::Product() const { return Number(factory); }
int ConfigSettings::Type() const { return Number(type); }
int ConfigSettings::LinkMode() const { return Number(linkmode); }

}  // namespace agentconfig

// The billing agent's settings: thirteen texts in the configuration store, read with defaults
// and written back together.
#pragma once

#include <string>

namespace agentconfig {

struct ConfigSettings {
  std::wstring serverip;
  std::wstring assistport;
  std::wstring factory;
  std::wstring type;
  std::wstring linkmode;
  std::wstring ip;
  std::wstring port;
  std::wstring user;
  std::wstring pwd;  // the stored form
  std::wstring name;
  std::wstring accesspath;
  std::wstring system_mdw;
  std::wstring nameevent;

  void Load();
  bool Save() const;

  int Product() const;
  int Type() const;
  int LinkMode() const;
};

constexpr const wchar_t* kAccessPlaceholder = L"access文件位置";

}  // namespace agentconfig

/*
 * Describes the service to its host and runs it until the host's stop event ends the wait. One
 * static state holds the log, the plug-in's own stop event and the manager, whose thread starts
 * the services. PluginServiceProc opens the log, starts, waits and then tears down, also when the
 * start gave up halfway.
 */
#include <server/plugin/plugin.h>

#include <server/dbmanager/db_manager.h>
#include <server/plugin/main_mgrs.h>

#include <merix/descriptors.h>
#include <merix/lang.h>
#include <merix/log.h>
#include <win/sync.h>

#include <cwchar>
#include <memory>

namespace {

struct PluginState {
  HANDLE log = nullptr;
  HANDLE stop = nullptr;
  std::unique_ptr<merix::MainMgrs> manager;
};

PluginState& state() {
  static PluginState plugin;
  return plugin;
}

bool PluginStart() {
  PluginState& plugin = state();
  // Manual reset, so once set it stays set for both holders of the handle, the database manager
  // and the manager's thread.
  plugin.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!plugin.stop) return false;
  AfxLogWrite(plugin.log, L"=============================");
  AfxLogWrite(plugin.log, L"start tolvanesev plug.<2015, 10, 15, 1252>");
  merix::DbManager::Instance().Init(plugin.stop);
  if (plugin.manager) return false;
  AfxSetNetModuleCount(2);  // the cloud and the voice service share the descriptors
  plugin.manager = std::make_unique<merix::MainMgrs>(plugin.stop);
  plugin.manager->Start();
  return true;
}

void PluginStop() {
  PluginState& plugin = state();
  // Set before the manager's Stop(), because its thread sleeps on this event between ticks.
  if (plugin.stop) SetEvent(plugin.stop);
  if (plugin.manager) {
    plugin.manager->Stop();
    merix::DbManager::Instance().Uninit();
    plugin.manager->StopServices();
    plugin.manager.reset();
  }
  AfxLogWrite(plugin.log, L"tolvanesev: stoped.");
  AfxLogWrite(plugin.log, L"=============================");
  if (plugin.stop) {
    CloseHandle(plugin.stop);
    plugin.stop = nullptr;
  }
  AfxLogClose(&plugin.log);
}

void copyText(wchar_t* out, const wchar_t* text) {
  // wcsncpy adds no terminator when the text fills all 259 places, hence the next line. The buffer
  // must hold 260 characters.
  std::wcsncpy(out, text, 259);
  out[259] = L'\0';
}

}  // namespace

int PluginServiceInfo(wchar_t* serviceName, wchar_t* displayName, wchar_t* objectName) {
  copyText(serviceName, L"sorvanehub");
  AfxGetLangString(L"IDS_TOLVANEHUB", L"IDS_TOLVANEHUB_SVRDESCRIPTION", displayName, 260, L"Orvessa主服务");
  copyText(objectName, L"Global\\{5B2C7D41-9A0E-4F63-B8D2-61C4E09A7F35}");
  return 0;
}

int PluginServiceProc(HANDLE hostStop) {
  PluginState& plugin = state();
  plugin.log = AfxLogOpen(L"tolvanesev");
  if (plugin.log && PluginStart()) {
    while (WaitForSingleObject(hostStop, 1000) == WAIT_TIMEOUT) {
    }
  }
  PluginStop();
  return 0;
}

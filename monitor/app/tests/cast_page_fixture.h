// The console's main frame on the headless display with the broadcast page, a fake voice service
// that answers each broadcast command as the test scripts it, and a fake voice end.
#pragma once

#include "console_fixture.h"

#include <cast/cast_page.h>

#include <net/package.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CastPageTest : public ConsoleFrameFixture {
 protected:
  using Body = std::function<void(package&)>;

  void SetUp() override;
  void TearDown() override;
  // Answers the service gives from the console's first request on.
  virtual void Script() {}

  // The body of the service's answers to the command from now on.
  void Answer(DWORD command, Body body);
  // A reply handed to the main view as if it had arrived.
  void Deliver(DWORD command, const Body& body);
  // The requests of the command that reached the service / the voice end, their JSON bodies.
  std::vector<std::string> SentToService(DWORD command);
  std::vector<std::string> SentToVoiceEnd(DWORD command);
  // Waits until the voice end has count jobs and gives their commands in order.
  std::vector<DWORD> VoiceEndCommands(size_t count);
  // Runs the action on the top-level window of that title once it is on screen, from inside the
  // modal loop that shows it.
  static void WhenShown(const std::wstring& title, std::function<void(HWND)> action);
  template <class T>
  static T* WindowObject(HWND window) {
    return dynamic_cast<T*>(CWnd::FromHandle(window));
  }

  std::unique_ptr<loopback::RecordingPeer> voiceEnd;
  BroadCastView* page = nullptr;

 private:
  std::vector<BYTE> Reply(const std::vector<BYTE>& request);

  std::mutex m_mutex;
  std::map<DWORD, Body> m_bodies;
};

// Reply bodies as the service writes them.
void WriteNomalCast(package& p, DWORD id, const wchar_t* title, const wchar_t* content, bool system, DWORD time = 0);
void WriteTheme(package& p, DWORD id, const wchar_t* title, const wchar_t* content, bool system);
std::string JsonOf(const std::vector<BYTE>& request);

/*
 * Runs the broadcast page against two loopback peers. The fake service answers on its own thread
 * from bodies scripted per command, and the fake voice end records the jobs it gets. Both peers
 * and the script must be ready before the frame opens, as the console's requests start then. Tests
 * read back what a peer recorded, or hand a reply straight to the main view without the network.
 */
#include "cast_page_fixture.h"

#include <monitor/net_work.h>
#include <monitor/net_work_for_voice.h>
#include <net/protocol/voice_commands.h>
#include <ui/frame.h>

#include <chrono>

void WriteNomalCast(package& p, DWORD id, const wchar_t* title, const wchar_t* content, bool system, DWORD time) {
  p.WriteU32(id);
  p.WriteWStr(title);
  p.WriteWStr(content);
  p.WriteU32(system ? 1 : 0);
  p.WriteU32(time);
}

void WriteTheme(package& p, DWORD id, const wchar_t* title, const wchar_t* content, bool system) {
  p.WriteU32(id);
  p.WriteWStr(title);
  p.WriteWStr(content);
  p.WriteU32(system ? 1 : 0);
  p.WriteWStr(L"");
  p.WriteU32(7);
}

std::string JsonOf(const std::vector<BYTE>& request) {
  if (request.size() <= PACKAGE_HEADER_SIZE) return {};
  package reader(const_cast<BYTE*>(request.data()), static_cast<DWORD>(request.size()));
  // Left unread, this number would be taken for the start of the JSON text.
  if (U32At(request, 8) == CMD_NULLHOST_CAST) reader.ReadU32();  // the time it was sent
  auto text = std::make_unique<char[]>(65536);
  reader.ReadStr65535(text.get());
  return text.get();
}

// The fake service answers through m_bodies from its own thread: it stops before they go.
void CastPageTest::TearDown() {
  ConsoleFrameFixture::TearDown();
  // A base class holds this peer, and base members outlive m_bodies, so it has to be stopped here
  // by hand.
  voice.reset();
  voiceEnd.reset();
}

void CastPageTest::SetUp() {
  // Skips the direct base's SetUp, because the frame may open only once the ports and the script
  // are in place.
  ConsoleFixture::SetUp();
  voice = std::make_unique<loopback::RecordingPeer>("127.0.0.1", 0,
                                                    [this](const loopback::Bytes& request) { return Reply(request); });
  context->ports.voice = voice->Port();
  voiceEnd = std::make_unique<loopback::RecordingPeer>();
  context->ports.voiceEnd = voiceEnd->Port();
  Script();
  ASSERT_NO_FATAL_FAILURE(OpenFrame());
  page = frame->m_mainView->m_castPage.get();
  ASSERT_NE(page, nullptr);
  frame->m_mainView->SetVoiceEndState(true, 0x0100007F);
}

// Echoes the value at offset 12 of the request. A command with no scripted body gets a reply
// without one. The body runs under the lock, so it must not call Answer, which takes the same
// mutex.
std::vector<BYTE> CastPageTest::Reply(const std::vector<BYTE>& request) {
  const DWORD command = U32At(request, 8);
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), command, U32At(request, 12));
  {
    std::lock_guard lock(m_mutex);
    const auto body = m_bodies.find(command);
    if (body != m_bodies.end()) body->second(p);
  }
  bytes.resize(p.Length());
  return bytes;
}

void CastPageTest::Answer(DWORD command, Body body) {
  std::lock_guard lock(m_mutex);
  m_bodies[command] = std::move(body);
}

// Runs the handler on the calling thread, so whatever it throws reaches the test.
void CastPageTest::Deliver(DWORD command, const Body& body) {
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), command, 0);
  body(p);
  package reader(bytes.data(), p.Length());
  frame->m_mainView->OnNetMsg(reader);
}

std::vector<std::string> CastPageTest::SentToService(DWORD command) {
  std::vector<std::string> bodies;
  for (const auto& request : voice->Packages())
    if (U32At(request, 8) == command) bodies.push_back(JsonOf(request));
  return bodies;
}

std::vector<std::string> CastPageTest::SentToVoiceEnd(DWORD command) {
  std::vector<std::string> bodies;
  for (const auto& request : voiceEnd->Packages())
    if (U32At(request, 8) == command) bodies.push_back(JsonOf(request));
  return bodies;
}

std::vector<DWORD> CastPageTest::VoiceEndCommands(size_t count) {
  std::vector<DWORD> commands;
  PumpUntil([&] { return voiceEnd->Packages().size() >= count; });
  for (const auto& request : voiceEnd->WaitFor(count)) commands.push_back(U32At(request, 8));
  return commands;
}

namespace {

// Looks for the window once and, if it is not visible yet, queues itself again with the same
// deadline, so retries do not extend the wait. Past the deadline it gives up and the action never
// runs.
void WhenShownBefore(std::chrono::steady_clock::time_point deadline, const std::wstring& title,
                     std::function<void(HWND)> action) {
  During([deadline, title, action] {
    const HWND window = ::FindWindowW(nullptr, title.c_str());
    if (window && ::IsWindowVisible(window))
      action(window);
    else if (std::chrono::steady_clock::now() < deadline)
      WhenShownBefore(deadline, title, action);
  });
}

}  // namespace

void CastPageTest::WhenShown(const std::wstring& title, std::function<void(HWND)> action) {
  WhenShownBefore(std::chrono::steady_clock::now() + std::chrono::seconds(5), title, std::move(action));
}

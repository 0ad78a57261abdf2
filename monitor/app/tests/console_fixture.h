// The console's windows on the headless display, in a program folder of their own that holds
// the skin, with a fake voice service on loopback.
#pragma once

#include "../../tests/package_bytes.h"
#include "frame_fixture.h"  // During: a step inside the next modal loop

#include <shell/console_context.h>
#include <shell/console_workers.h>
#include <shell/main_frame.h>
#include <shell/main_view.h>

#include <merix/testing/temp_home.h>
#include <net/package.h>
#include <net/testing/recording_peer.h>
#include <net/testing/sockets.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class ConsoleFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void Pump();
  // Pumps messages until the condition holds, at most 5 s.
  static bool PumpUntil(const std::function<bool()>& condition);
  // Sends a datagram to the console's push port from 127.0.0.1.
  static void Push(const std::vector<BYTE>& datagram);
  // Closes the next message box titled "提示" as soon as it shows, from inside whatever loop runs
  // then (the box is modal), and keeps its text in shown.
  static void CloseNextMessageBox(std::wstring& shown);
  // Confirms or cancels the message box that is open now.
  static void CloseOpenMessageBox(bool confirm);

  merix_testing::TempHome home;
  std::unique_ptr<loopback::RecordingPeer> voice;
  loopback::RefusingPort cloud;  // the cloud service and the voice end are away
  std::unique_ptr<ConsoleContext> context;
};

// The console's main frame on the fixture's links, shown, with its alerts set up.
class ConsoleFrameFixture : public ConsoleFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // For fixtures that change the links first: SetUp is the fixture's, then this.
  void OpenFrame();

  ConsoleWorkers workers;
  UIRefPtr<CUIMainFrame> frame;
};

// The main frame over a fake voice service that answers every request with Answer, on the fake's
// own thread.
class AnsweredFrameFixture : public ConsoleFrameFixture {
 protected:
  void SetUp() override;
  // The fake answers with this fixture's members: it stops after the frame.
  void TearDown() override;
  // What the fixture sets before the frame opens.
  virtual void BeforeOpen() {}
  virtual std::vector<BYTE> Answer(const std::vector<BYTE>& request) = 0;
  // A reply to the request (its command and sequence) with the body that write adds.
  static std::vector<BYTE> ReplyTo(const std::vector<BYTE>& request, const std::function<void(package&)>& write);

  UIMainView* view = nullptr;
};

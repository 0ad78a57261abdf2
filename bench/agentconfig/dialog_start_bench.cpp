// How soon the configuration dialog is on screen with no billing agent listening, against a
// minimal GTK 3 dialog started in the same run on the same private X server, and how long the
// tool takes to end once its window is closed.
#include "child_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using agentconfig_testing::ChildProcess;
using agentconfig_testing::PrivateXServer;
using Clock = std::chrono::steady_clock;

PrivateXServer& Server() {
  static PrivateXServer server;
  return server;
}

std::string WindowName(Display* x, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  const Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
  if (XGetWindowProperty(x, w, netName, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

// The viewable top-level window with the title, once it is there.
Window WaitForWindow(Display* x, const std::string& title) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && WindowName(x, children[i]) == title)
        found = children[i];
    }
    if (children) XFree(children);
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

void CloseWindow(Display* x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &e);
  XFlush(x);
}

struct Shown {
  double startSeconds = 0;
  double closeSeconds = 0;
};

// Starts the program, waits for its window, closes it and waits for the program to end.
Shown StartAndClose(Display* x, const std::string& program, const std::string& title,
                    const std::map<std::string, std::string>& environment) {
  Shown shown;
  const auto start = Clock::now();
  ChildProcess child(program, {}, environment);
  const Window w = WaitForWindow(x, title);
  shown.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!w) return shown;
  const auto closing = Clock::now();
  CloseWindow(x, w);
  child.Wait(std::chrono::seconds(20));
  shown.closeSeconds = std::chrono::duration<double>(Clock::now() - closing).count();
  return shown;
}

void BM_DialogStart(benchmark::State& state) {
  const std::string display = Server().Display();
  Display* x = XOpenDisplay(display.c_str());
  if (!x) {
    state.SkipWithError("no X server");
    return;
  }
  char folder[] = "/tmp/tolvane-bench-XXXXXX";
  const std::string home = mkdtemp(folder);
  std::filesystem::create_directories(home + "/config");
  std::ofstream(home + "/config/settings.ini") << "[config]\nlocalip=127.0.0.1\n";
  const std::map<std::string, std::string> gtk{{"DISPLAY", display}};
  const std::map<std::string, std::string> tool{{"DISPLAY", display},           {"TOLVANE_DISPLAY", "gtk"},
                                                {"TOLVANE_HOME", home},         {"XDG_RUNTIME_DIR", home},
                                                {"TOLVANE_AGENT_PORT", "9"},  // discard: nobody answers
                                                {"TOLVANE_DISCOVERY_PORT", "0"}};
  double gtkTotal = 0, toolTotal = 0, closeMax = 0;
  for (auto _ : state) {
    const Shown minimal = StartAndClose(x, ChildProcess::Beside("reference_gtk_dialog"), "minimal-gtk-dialog", gtk);
    const Shown dialog = StartAndClose(x, ChildProcess::Beside("tolvaneconfig"), "计费代理配置程序", tool);
    if (!minimal.startSeconds || !dialog.closeSeconds) {
      state.SkipWithError("a window did not show");
      break;
    }
    gtkTotal += minimal.startSeconds;
    toolTotal += dialog.startSeconds;
    closeMax = std::max(closeMax, dialog.closeSeconds);
    state.SetIterationTime(dialog.startSeconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["minimal_gtk_ms"] = gtkTotal / n * 1000;
  state.counters["dialog_ms"] = toolTotal / n * 1000;
  state.counters["ratio"] = toolTotal / gtkTotal;    // goal: at most 1.5
  state.counters["close_max_ms"] = closeMax * 1000;  // goal: under 1000
  XCloseDisplay(x);
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_DialogStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The display on X11 through GTK 3. GTK runs on a thread of its own: the window layer's calls are
// handed to it (without waiting, except for clipboard reads), and what the user does comes back as
// input for the window's thread, or as posted messages.
#include "display_backend.h"
#include "gtk_native_controls.h"
#include "gtk_process.h"
#include "gtk_x11.h"
#include "virtual_key.h"
#include "window_state.h"

#include <win/imm.h>
#include <win/input.h>
#include <win/pixel_allocator.h>
#include <win/unicode.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <future>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace win::detail;

namespace win::detail {
void DeliverInput(RawInput input);
}

namespace {

struct GtkWin {
  HWND hwnd = nullptr;
  GtkWidget* window = nullptr;
  GtkIMContext* im = nullptr;
  cairo_surface_t* picture = nullptr;
  cairo_region_t* opaque = nullptr;  // a layered picture's pixels that are not fully transparent
  RECT rect{};
  bool layered = false;  // the last picture carried its own alpha
  bool preedit = false;  // a composition has been under way since the last commit
  // A window is mapped once it has a picture: mapped before, it shows black until the program
  // paints. A show waits here for the first picture presented since the window was last hidden.
  bool pictureSinceHidden = false;
  bool mapWaits = false;
  bool activateOnMap = false;
  // Serials of X requests: the last move of ours, and the last request done when the X server
  // last told the window's place. A place told before our last move was done is out of date.
  unsigned long moveSerial = 0;
  unsigned long configureSerial = 0;
};

// The characters the system makes of keys that no input method takes: Enter, Backspace, Tab,
// Escape and Ctrl with a letter.
wchar_t ControlChar(UINT vk, guint state) {
  if ((state & GDK_CONTROL_MASK) && vk >= 'A' && vk <= 'Z') return static_cast<wchar_t>(vk - 'A' + 1);
  switch (vk) {
    case VK_RETURN:
      return L'\r';
    case VK_BACK:
      return L'\b';
    case VK_TAB:
      return L'\t';
    case VK_ESCAPE:
      return 27;
    default:
      return 0;
  }
}

// A window's picture in pixel memory, which goes with the surface.
cairo_surface_t* NewPicture(int width, int height) {
  using Pixels = std::vector<unsigned char, win::PixelAllocator<unsigned char>>;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  auto* pixels = new Pixels(static_cast<size_t>(stride) * height);
  cairo_surface_t* picture =
      cairo_image_surface_create_for_data(pixels->data(), CAIRO_FORMAT_ARGB32, width, height, stride);
  static cairo_user_data_key_t key;
  cairo_surface_set_user_data(picture, &key, pixels, [](void* data) { delete static_cast<Pixels*>(data); });
  return picture;
}

const char* CursorName(CursorShape shape) {
  switch (shape) {
    case CursorShape::IBeam:
      return "text";
    case CursorShape::Wait:
      return "wait";
    case CursorShape::Cross:
      return "crosshair";
    case CursorShape::SizeNWSE:
      return "nwse-resize";
    case CursorShape::SizeNESW:
      return "nesw-resize";
    case CursorShape::SizeWE:
      return "ew-resize";
    case CursorShape::SizeNS:
      return "ns-resize";
    case CursorShape::SizeAll:
      return "move";
    case CursorShape::No:
      return "not-allowed";
    case CursorShape::Hand:
      return "pointer";
    default:
      return "default";
  }
}

void Send(RawKind kind, HWND hwnd, const std::function<void(RawInput&)>& fill = nullptr) {
  RawInput in;
  in.kind = kind;
  in.window = hwnd;
  if (fill) fill(in);
  DeliverInput(std::move(in));
}

class GtkDisplay : public Display {
 public:
  bool Start() {
    std::promise<bool> started;
    auto ready = started.get_future();
    m_thread = std::thread([this, &started] { Run(started); });
    if (ready.get()) return true;
    m_thread.join();
    return false;
  }

  ~GtkDisplay() override { Stop(); }

  void Stop() {
    if (!m_thread.joinable()) return;
    Post([this] { g_main_loop_quit(m_loop); });
    m_thread.join();
  }

  win::DisplayKind Kind() const override { return win::DisplayKind::Gtk; }
  RECT ScreenRect() override { return m_screen; }
  RECT WorkArea() override { return m_workArea; }

  void Created(HWND hwnd, const WindowLook& look) override {
    Post([this, hwnd, look] { Create(hwnd, look); });
  }

  void Destroyed(HWND hwnd) override {
    Post([this, hwnd] {
      auto it = m_windows.find(hwnd);
      if (it == m_windows.end()) return;
      GtkWin* w = it->second;
      m_windows.erase(it);
      if (m_pointerWindow == w) m_pointerWindow = nullptr;
      g_object_unref(w->im);
      gtk_widget_destroy(w->window);
      if (w->picture) cairo_surface_destroy(w->picture);
      if (w->opaque) cairo_region_destroy(w->opaque);
      delete w;
    });
  }

  void Moved(HWND hwnd, const RECT& rc) override {
    Post([this, hwnd, rc] {
      if (GtkWin* w = Find(hwnd)) {
        w->rect = rc;
        w->moveSerial = NextXRequest(gtk_widget_get_display(w->window));
        gtk_window_move(GTK_WINDOW(w->window), rc.left, rc.top);
        gtk_window_resize(GTK_WINDOW(w->window), std::max<LONG>(rc.right - rc.left, 1),
                          std::max<LONG>(rc.bottom - rc.top, 1));
      }
    });
  }

  void Shown(HWND hwnd, bool visible, bool activate) override {
    Post([this, hwnd, visible, activate] {
      GtkWin* w = Find(hwnd);
      if (!w) return;
      if (!visible) {
        w->pictureSinceHidden = w->mapWaits = false;
        gtk_widget_hide(w->window);
        return;
      }
      w->activateOnMap = activate;
      w->mapWaits = !w->pictureSinceHidden;
      if (!w->mapWaits) Map(w);
    });
  }

  void Restacked(HWND hwnd, bool topmost) override {
    Post([this, hwnd, topmost] {
      if (GtkWin* w = Find(hwnd)) {
        gtk_window_set_keep_above(GTK_WINDOW(w->window), topmost);
        if (GdkWindow* g = gtk_widget_get_window(w->window)) gdk_window_raise(g);
      }
    });
  }

  void Minimized(HWND hwnd, bool minimized) override {
    Post([this, hwnd, minimized] {
      if (GtkWin* w = Find(hwnd)) {
        if (minimized)
          gtk_window_iconify(GTK_WINDOW(w->window));
        else
          gtk_window_deiconify(GTK_WINDOW(w->window));
      }
    });
  }

  void Retitled(HWND hwnd, const std::wstring& title) override {
    const std::string utf8 = WideToUtf8(title);
    Post([this, hwnd, utf8] {
      if (GtkWin* w = Find(hwnd)) gtk_window_set_title(GTK_WINDOW(w->window), utf8.c_str());
    });
  }

  void Activated(HWND hwnd) override {
    Post([this, hwnd] {
      GtkWin* w = Find(hwnd);
      if (w && w->mapWaits) w->activateOnMap = true;
      if (w && gtk_widget_get_visible(w->window)) gtk_window_present(GTK_WINDOW(w->window));
    });
  }

  bool ShowsPictures() const override { return true; }

  void Presented(HWND hwnd, std::shared_ptr<const win::Image> part, POINT at, SIZE whole, bool layered) override {
    Post([this, hwnd, part, at, whole, layered] { Show(hwnd, *part, at, whole, layered); });
  }

  void CursorChanged(HWND, CursorShape shape) override {
    Post([this, shape] {
      m_cursor = shape;
      if (m_pointerWindow) ApplyCursor(m_pointerWindow);
    });
  }

  bool BeginMove(HWND hwnd, POINT pt) override {
    const guint32 time = m_lastPressTime;
    Post([this, hwnd, pt, time] {
      GtkWin* w = Find(hwnd);
      // A short click may be over by now: a move begun without the button would follow the
      // pointer until the next click.
      if (w && LeftButtonHeld(w)) gtk_window_begin_move_drag(GTK_WINDOW(w->window), 1, pt.x, pt.y, time);
    });
    return true;
  }

  void ImeCursor(HWND hwnd, POINT screen) override {
    Post([this, hwnd, screen] {
      if (GtkWin* w = Find(hwnd)) {
        GdkRectangle where{static_cast<int>(screen.x - w->rect.left), static_cast<int>(screen.y - w->rect.top), 1, 16};
        gtk_im_context_set_cursor_location(w->im, &where);
      }
    });
  }

  bool SetClipboardText(const std::wstring& text) override {
    const std::string utf8 = WideToUtf8(text);
    Post([utf8] { gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8.c_str(), -1); });
    return true;
  }

  void TrayChanged(const win::TrayIcon& icon, std::shared_ptr<const win::Image> picture, bool removed) override {
    Post([this, icon, picture, removed] { ShowTrayIcon(icon, *picture, removed); });
  }

  bool HasNativeControls() const override { return true; }

  void ControlChanged(HWND control, const win::NativeControl& state) override {
    Post([this, control, state] {
      if (GtkWin* w = Find(state.topLevel)) m_controls.Change(control, GTK_WINDOW(w->window), state);
    });
  }

  void ControlDestroyed(HWND control) override {
    Post([this, control] { m_controls.Destroy(control); });
  }

  bool ShowDialog(HWND model, const win::NativeDialog& dialog) override {
    Post([this, model, dialog] {
      GtkWin* owner = Find(dialog.owner);
      m_controls.ShowDialog(model, owner ? GTK_WINDOW(owner->window) : nullptr, dialog);
    });
    return true;
  }

  bool GetClipboardText(std::wstring* out) override {
    std::promise<std::pair<bool, std::string>> answer;
    auto got = answer.get_future();
    Post([&answer] {
      gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
      answer.set_value(text ? std::make_pair(true, std::string(text)) : std::make_pair(false, std::string()));
      g_free(text);
    });
    auto [ok, text] = got.get();
    if (ok) *out = Utf8ToWide(text);
    return ok;
  }

 private:
  void Run(std::promise<bool>& started) {
    // This thread owns GLib's context from the start: a call posted before the loop runs waits
    // for the loop, where it would otherwise run at once on the thread that posted it.
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    gtk_disable_setlocale();  // the thread that chose the display set it
    if (!gtk_init_check(nullptr, nullptr)) {
      g_main_context_release(context);
      started.set_value(false);
      return;
    }
    const std::string startupId = TakeStartupNotificationId();
    if (!startupId.empty()) SetStartupNotificationId(gdk_display_get_default(), startupId);
    m_context = context;
    m_loop = g_main_loop_new(m_context, FALSE);
    ReadScreen();
    m_desktopPresses.Watch(gdk_display_get_default(), &GtkDisplay::OnDesktopPress);
    started.set_value(true);
    g_main_loop_run(m_loop);
    m_desktopPresses.Stop();
    if (m_focusCheck) g_source_remove(m_focusCheck);
    for (auto& [hwnd, w] : m_windows) gtk_widget_destroy(w->window);
    for (auto& [key, tray] : m_trays) g_object_unref(tray->status);
    m_trays.clear();
    g_main_loop_unref(m_loop);
    g_main_context_release(context);
  }

  void ReadScreen() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle geometry{0, 0, 1920, 1080}, area{0, 0, 1920, 1080};
    if (monitor) {
      gdk_monitor_get_geometry(monitor, &geometry);
      gdk_monitor_get_workarea(monitor, &area);
    }
    m_screen = RECT{geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height};
    m_workArea = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
  }

  // Runs the call on the GTK thread.
  // Runs the call on the GTK thread, in the order posted. The call itself passes through our own
  // lock, so the hand-over is plain to see (GLib only wakes the thread).
  void Post(std::function<void()> call) {
    {
      std::lock_guard lock(m_postedMutex);
      m_posted.push_back(std::move(call));
    }
    g_main_context_invoke_full(
        m_context, G_PRIORITY_DEFAULT,
        [](gpointer display) -> gboolean {
          static_cast<GtkDisplay*>(display)->RunOnePosted();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  void RunOnePosted() {
    std::function<void()> call;
    {
      std::lock_guard lock(m_postedMutex);
      if (m_posted.empty()) return;
      call = std::move(m_posted.front());
      m_posted.pop_front();
    }
    call();
  }

  GtkWin* Find(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second;
  }

  void Create(HWND hwnd, const WindowLook& look) {
    auto* w = new GtkWin;
    w->hwnd = hwnd;
    w->rect = look.rect;
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    w->window = GTK_WIDGET(window);
    gtk_window_set_decorated(window, (look.exStyle & WS_EX_DLGMODALFRAME) != 0);
    gtk_widget_set_app_paintable(w->window, TRUE);
    GdkScreen* screen = gtk_widget_get_screen(w->window);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && gdk_screen_is_composited(screen))
      gtk_widget_set_visual(w->window, rgba);
    gtk_window_set_title(window, WideToUtf8(look.title).c_str());
    gtk_window_set_default_size(window, std::max<LONG>(look.rect.right - look.rect.left, 1),
                                std::max<LONG>(look.rect.bottom - look.rect.top, 1));
    gtk_window_move(window, look.rect.left, look.rect.top);
    if (look.exStyle & WS_EX_TOOLWINDOW) {
      gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_skip_taskbar_hint(window, TRUE);
    }
    if (look.exStyle & WS_EX_TOPMOST) gtk_window_set_keep_above(window, TRUE);
    if (look.exStyle & WS_EX_NOACTIVATE) gtk_window_set_accept_focus(window, FALSE);
    if (GtkWin* owner = Find(look.owner)) gtk_window_set_transient_for(window, GTK_WINDOW(owner->window));
    gtk_widget_add_events(w->window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                         GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                         GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                         GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
    w->im = gtk_im_multicontext_new();
    Connect(w);
    m_windows[hwnd] = w;
  }

  void Connect(GtkWin* w) {
    g_object_set_data(G_OBJECT(w->window), "tolvane-display", this);
    // The picture first; GTK's own drawing then adds the native controls over it and the
    // balloon tips (popovers, each in a window of its own that this handler is also called for).
    // The window paints no background of its own (app-paintable). An opaque window larger than its
    // picture (resized, its next picture on the way) carries the picture's edges on to its own.
    g_signal_connect(w->window, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer data) -> gboolean {
                       auto* win = static_cast<GtkWin*>(data);
                       if (!gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget))) return FALSE;
                       cairo_save(cr);
                       cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                       if (win->picture) {
                         cairo_set_source_surface(cr, win->picture, 0, 0);
                         if (!win->layered) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                       } else {
                         cairo_set_source_rgba(cr, 0, 0, 0, 0);
                       }
                       cairo_paint(cr);
                       cairo_restore(cr);
                       return FALSE;
                     }),
                     w);
    g_signal_connect(w->window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                       auto* win = static_cast<GtkWin*>(data);
                       gtk_im_context_set_client_window(win->im, gtk_widget_get_window(widget));
                       WatchConfigureSerial(gtk_widget_get_window(widget), &win->configureSerial);
                     }),
                     w);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       PostMessageW(static_cast<GtkWin*>(data)->hwnd, WM_CLOSE, 0, 0);
                       return TRUE;
                     }),
                     w);
    g_signal_connect(w->window, "motion-notify-event", G_CALLBACK(&GtkDisplay::OnMotion), w);
    g_signal_connect(w->window, "enter-notify-event", G_CALLBACK(&GtkDisplay::OnEnter), w);
    g_signal_connect(w->window, "leave-notify-event", G_CALLBACK(&GtkDisplay::OnLeave), w);
    g_signal_connect(w->window, "button-press-event", G_CALLBACK(&GtkDisplay::OnButton), w);
    g_signal_connect(w->window, "button-release-event", G_CALLBACK(&GtkDisplay::OnButton), w);
    g_signal_connect(w->window, "scroll-event", G_CALLBACK(&GtkDisplay::OnScroll), w);
    g_signal_connect(w->window, "key-press-event", G_CALLBACK(&GtkDisplay::OnKey), w);
    g_signal_connect(w->window, "key-release-event", G_CALLBACK(&GtkDisplay::OnKey), w);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(&GtkDisplay::OnFocus), w);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(&GtkDisplay::OnFocus), w);
    g_signal_connect(w->window, "configure-event", G_CALLBACK(&GtkDisplay::OnConfigure), w);
    g_signal_connect(w->im, "commit", G_CALLBACK(&GtkDisplay::OnCommit), w);
    g_signal_connect(w->im, "preedit-start",
                     G_CALLBACK(+[](GtkIMContext*, gpointer data) { static_cast<GtkWin*>(data)->preedit = true; }), w);
  }

  void Map(GtkWin* w) {
    w->mapWaits = false;
    gtk_window_set_focus_on_map(GTK_WINDOW(w->window), w->activateOnMap);
    w->moveSerial = NextXRequest(gtk_widget_get_display(w->window));
    gtk_window_move(GTK_WINDOW(w->window), w->rect.left, w->rect.top);
    gtk_widget_show_all(w->window);
    if (w->activateOnMap) gtk_window_present(GTK_WINDOW(w->window));
  }

  static GtkDisplay* Of(GtkWidget* widget) {
    return static_cast<GtkDisplay*>(g_object_get_data(G_OBJECT(widget), "tolvane-display"));
  }

  // Takes the changed part into the window's picture; only that part is drawn again.
  void Show(HWND hwnd, const win::Image& part, POINT at, SIZE whole, bool layered) {
    GtkWin* w = Find(hwnd);
    if (!w) return;
    if (!w->picture || cairo_image_surface_get_width(w->picture) != whole.cx ||
        cairo_image_surface_get_height(w->picture) != whole.cy) {
      if (w->picture) cairo_surface_destroy(w->picture);
      w->picture = NewPicture(whole.cx, whole.cy);
    }
    const cairo_rectangle_int_t area{static_cast<int>(at.x), static_cast<int>(at.y), part.width, part.height};
    cairo_surface_flush(w->picture);
    unsigned char* data = cairo_image_surface_get_data(w->picture);
    const int stride = cairo_image_surface_get_stride(w->picture);
    for (int y = 0; y < part.height; ++y)
      std::memcpy(data + static_cast<ptrdiff_t>(stride) * (area.y + y) + static_cast<ptrdiff_t>(area.x) * 4,
                  &part.pixels[static_cast<size_t>(y) * part.width], static_cast<size_t>(part.width) * 4);
    cairo_surface_mark_dirty(w->picture);
    if (layered) TakeOpaquePart(w, part, area);
    // A window about to be mapped gets its shape first.
    if (w->mapWaits) gtk_widget_realize(w->window);
    // Like the system, the pointer passes through the transparent parts of a layered window.
    // Without a compositor nothing can be see-through: those parts are cut out of the window.
    if (GdkWindow* g = gtk_widget_get_window(w->window); g && (layered || w->layered)) {
      cairo_region_t* opaque = layered ? w->opaque : nullptr;
      gdk_window_input_shape_combine_region(g, opaque, 0, 0);
      if (!gdk_screen_is_composited(gtk_widget_get_screen(w->window))) gdk_window_shape_combine_region(g, opaque, 0, 0);
    }
    if (!layered && w->opaque) {
      cairo_region_destroy(w->opaque);
      w->opaque = nullptr;
    }
    w->layered = layered;
    w->pictureSinceHidden = true;
    if (w->mapWaits) Map(w);
    gtk_widget_queue_draw_area(w->window, area.x, area.y, area.width, area.height);
  }

  // The opaque pixels of a layered picture, with the changed part's taken anew.
  static void TakeOpaquePart(GtkWin* w, const win::Image& part, const cairo_rectangle_int_t& area) {
    if (!w->opaque) w->opaque = cairo_region_create();
    cairo_region_subtract_rectangle(w->opaque, &area);
    cairo_surface_t* pixels =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(part.pixels.data())),
                                            CAIRO_FORMAT_ARGB32, part.width, part.height, part.width * 4);
    cairo_region_t* opaque = gdk_cairo_region_create_from_surface(pixels);
    cairo_surface_destroy(pixels);
    cairo_region_translate(opaque, area.x, area.y);
    cairo_region_union(w->opaque, opaque);
    cairo_region_destroy(opaque);
  }

  struct Tray {
    win::TrayIcon icon;
    GtkStatusIcon* status;
  };

  // The desktop's tray through GTK's status icon (the one GTK 3 offers for X11 trays).
  void ShowTrayIcon(const win::TrayIcon& icon, const win::Image& picture, bool removed) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const auto key = std::make_pair(icon.hwnd, icon.id);
    auto it = m_trays.find(key);
    if (removed) {
      if (it != m_trays.end()) {
        g_object_unref(it->second->status);
        m_trays.erase(it);
      }
      return;
    }
    if (it == m_trays.end()) {
      auto tray = std::make_unique<Tray>(Tray{icon, gtk_status_icon_new()});
      g_signal_connect(tray->status, "button-press-event", G_CALLBACK(&GtkDisplay::OnTrayButton), tray.get());
      g_signal_connect(tray->status, "button-release-event", G_CALLBACK(&GtkDisplay::OnTrayButton), tray.get());
      it = m_trays.emplace(key, std::move(tray)).first;
    }
    Tray& tray = *it->second;
    tray.icon = icon;
    gtk_status_icon_set_tooltip_text(tray.status, WideToUtf8(icon.tip).c_str());
    // An icon set to none leaves its place in the tray empty, as a blinking icon's dark half does;
    // keeping the last picture would stop the blinking.
    GdkPixbuf* pixbuf = picture.Empty() ? gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16) : PixbufOf(picture);
    if (picture.Empty()) gdk_pixbuf_fill(pixbuf, 0);
    gtk_status_icon_set_from_pixbuf(tray.status, pixbuf);
    g_object_unref(pixbuf);
    gtk_status_icon_set_visible(tray.status, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  static GdkPixbuf* PixbufOf(const win::Image& picture) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height);
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const uint32_t p = picture.At(x, y);
        const uint32_t a = p >> 24;
        guchar* out = rows + y * stride + x * 4;
        for (int c = 0; c < 3; ++c) {
          const uint32_t v = (p >> (16 - 8 * c)) & 0xFF;
          out[c] = static_cast<guchar>(a ? std::min<uint32_t>(255, v * 255 / a) : 0);
        }
        out[3] = static_cast<guchar>(a);
      }
    return pixbuf;
  }

  static gboolean OnTrayButton(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    const auto* tray = static_cast<Tray*>(data);
    UINT message = 0;
    if (e->button == 1) {
      message = e->type == GDK_2BUTTON_PRESS  ? WM_LBUTTONDBLCLK
                : e->type == GDK_BUTTON_PRESS ? WM_LBUTTONDOWN
                                              : WM_LBUTTONUP;
    } else if (e->button == 3) {
      if (e->type == GDK_2BUTTON_PRESS) return TRUE;
      message = e->type == GDK_BUTTON_PRESS ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
    if (e->type == GDK_3BUTTON_PRESS || !message) return TRUE;
    SetCursorPos(static_cast<int>(e->x_root), static_cast<int>(e->y_root));
    PostMessageW(tray->icon.hwnd, tray->icon.callbackMessage, tray->icon.id, static_cast<LPARAM>(message));
    return TRUE;
  }

  static bool LeftButtonHeld(GtkWin* w) {
    GdkWindow* g = gtk_widget_get_window(w->window);
    if (!g) return false;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(g)));
    GdkModifierType state{};
    gdk_window_get_device_position(g, pointer, nullptr, nullptr, &state);
    return (state & GDK_BUTTON1_MASK) != 0;
  }

  void ApplyCursor(GtkWin* w) {
    GdkWindow* g = gtk_widget_get_window(w->window);
    if (!g) return;
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(g), CursorName(m_cursor));
    gdk_window_set_cursor(g, cursor);
    if (cursor) g_object_unref(cursor);
  }

  static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing*, gpointer data) {
    GtkDisplay* self = Of(widget);
    self->m_pointerWindow = static_cast<GtkWin*>(data);
    self->ApplyCursor(self->m_pointerWindow);
    return FALSE;
  }

  // The pointer left for the desktop or another program: it is over none of our windows now.
  static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* e, gpointer data) {
    if (e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    GtkDisplay* self = Of(widget);
    if (self->m_pointerWindow == data) self->m_pointerWindow = nullptr;
    Send(RawKind::MouseMove, nullptr, [&](RawInput& in) {
      in.pt = POINT{static_cast<LONG>(e->x_root), static_cast<LONG>(e->y_root)};
    });
    return FALSE;
  }

  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* e, gpointer data) {
    Of(widget)->m_pointerWindow = static_cast<GtkWin*>(data);
    Send(RawKind::MouseMove, static_cast<GtkWin*>(data)->hwnd, [&](RawInput& in) {
      in.pt = POINT{static_cast<LONG>(e->x_root), static_cast<LONG>(e->y_root)};
      in.heldButtons = ((e->state & GDK_BUTTON1_MASK) ? 1 : 0) | ((e->state & GDK_BUTTON3_MASK) ? 2 : 0) |
                       ((e->state & GDK_BUTTON2_MASK) ? 4 : 0);
    });
    return TRUE;
  }

  static win::MouseButton ButtonOf(guint button) {
    return button == 3 ? win::MouseButton::Right : button == 2 ? win::MouseButton::Middle : win::MouseButton::Left;
  }

  static gboolean OnButton(GtkWidget* widget, GdkEventButton* e, gpointer data) {
    // GTK adds its own double-click events; the window layer makes its own from the presses.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    if (e->type == GDK_BUTTON_PRESS) Of(widget)->m_lastPressTime = e->time;
    if (e->button > 3) return TRUE;
    Send(e->type == GDK_BUTTON_PRESS ? RawKind::ButtonDown : RawKind::ButtonUp, static_cast<GtkWin*>(data)->hwnd,
         [&](RawInput& in) {
           in.pt = POINT{static_cast<LONG>(e->x_root), static_cast<LONG>(e->y_root)};
           in.button = ButtonOf(e->button);
         });
    return TRUE;
  }

  // A press on the bare desktop reaches the window layer as a click on no window, which gives the
  // desktop the activation as on Windows; X leaves the focus where it was. Its release goes to
  // whoever took the press, never to us, so the click is whole at once. Nothing of ours active,
  // there is nobody to tell.
  static void OnDesktopPress(int button, int x, int y) {
    if (!GetActiveWindow()) return;
    for (RawKind kind : {RawKind::ButtonDown, RawKind::ButtonUp})
      Send(kind, nullptr, [&](RawInput& in) {
        in.pt = POINT{x, y};
        in.button = ButtonOf(static_cast<guint>(button));
      });
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    int delta = 0;
    if (e->direction == GDK_SCROLL_UP)
      delta = WHEEL_DELTA;
    else if (e->direction == GDK_SCROLL_DOWN)
      delta = -WHEEL_DELTA;
    else if (e->direction == GDK_SCROLL_SMOOTH)
      delta = static_cast<int>(-e->delta_y * WHEEL_DELTA);
    if (delta == 0) return TRUE;
    Send(RawKind::Wheel, static_cast<GtkWin*>(data)->hwnd, [&](RawInput& in) {
      in.pt = POINT{static_cast<LONG>(e->x_root), static_cast<LONG>(e->y_root)};
      in.delta = delta;
    });
    return TRUE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    const UINT vk = VirtualKeyOfSymbol(e->keyval);
    const bool press = e->type == GDK_KEY_PRESS;
    // A native control with the focus types for itself; Enter and Esc still reach the window.
    if (gtk_window_get_focus(GTK_WINDOW(w->window))) {
      if (vk == VK_RETURN || vk == VK_ESCAPE)
        Send(press ? RawKind::KeyDown : RawKind::KeyUp, w->hwnd, [&](RawInput& in) { in.vk = vk; });
      return FALSE;
    }
    if (!press) {
      gtk_im_context_filter_keypress(w->im, e);
      if (vk) Send(RawKind::KeyUp, w->hwnd, [&](RawInput& in) { in.vk = vk; });
      return TRUE;
    }
    if (vk && !w->preedit) Send(RawKind::KeyDown, w->hwnd, [&](RawInput& in) { in.vk = vk; });
    if (gtk_im_context_filter_keypress(w->im, e)) return TRUE;
    if (const wchar_t c = ControlChar(vk, e->state))
      Send(RawKind::Char, w->hwnd, [&](RawInput& in) { in.text = std::wstring(1, c); });
    return TRUE;
  }

  static void OnCommit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    const bool composed = std::exchange(w->preedit, false);
    Send(composed ? RawKind::ImeResult : RawKind::Char, w->hwnd, [&](RawInput& in) { in.text = Utf8ToWide(text); });
  }

  // Losing the X focus to another program deactivates; the decision waits for the focus events
  // in flight, so moves between our own windows (and late echoes of them) change nothing. Gaining
  // it is left to this layer's own activation (clicks, showing, SetForegroundWindow).
  static gboolean OnFocus(GtkWidget* widget, GdkEventFocus* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    if (e->in) {
      gtk_im_context_focus_in(w->im);
      return FALSE;
    }
    gtk_im_context_focus_out(w->im);
    GtkDisplay* self = Of(widget);
    if (!self->m_focusCheck) self->m_focusCheck = g_timeout_add(100, &GtkDisplay::CheckFocusLeft, self);
    return FALSE;
  }

  // Only another program taking the focus deactivates. While nobody holds it (a window manager
  // handing it on, late on a busy desktop, or the focused window gone) the activation stays, and
  // the check goes on until someone holds it.
  static gboolean CheckFocusLeft(gpointer data) {
    auto* self = static_cast<GtkDisplay*>(data);
    bool ours = false;
    for (auto& [hwnd, w] : self->m_windows) ours = ours || gtk_window_has_toplevel_focus(GTK_WINDOW(w->window));
    if (!ours) {
      const FocusHolder holder = XFocusHolder(gdk_display_get_default());
      if (holder == FocusHolder::Nobody) return G_SOURCE_CONTINUE;
      if (holder == FocusHolder::AnotherProgram) Send(RawKind::Deactivate, nullptr);
    }
    self->m_focusCheck = 0;
    return G_SOURCE_REMOVE;
  }

  // The place the X server tells becomes the window's, whoever moved it (a caption drag, the
  // window manager, another program), unless it was told before our own last move was done.
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    if (w->configureSerial < w->moveSerial) return FALSE;
    if (e->x == w->rect.left && e->y == w->rect.top) return FALSE;
    OffsetRect(&w->rect, e->x - w->rect.left, e->y - w->rect.top);
    Send(RawKind::Moved, w->hwnd, [&](RawInput& in) { in.pt = POINT{e->x, e->y}; });
    return FALSE;
  }

  std::thread m_thread;
  GMainContext* m_context = nullptr;
  GMainLoop* m_loop = nullptr;
  std::mutex m_postedMutex;
  std::deque<std::function<void()>> m_posted;  // under m_postedMutex
  RECT m_screen{};
  RECT m_workArea{};
  std::unordered_map<HWND, GtkWin*> m_windows;  // GTK thread only
  std::map<std::pair<HWND, UINT>, std::unique_ptr<Tray>> m_trays;
  GtkWin* m_pointerWindow = nullptr;
  guint m_focusCheck = 0;  // the pending check whether the focus left for another program
  CursorShape m_cursor = CursorShape::Arrow;
  guint32 m_lastPressTime = GDK_CURRENT_TIME;
  GtkNativeControls m_controls;  // GTK thread only
  DesktopPresses m_desktopPresses;
};

}  // namespace

namespace win::detail {

std::unique_ptr<Display> CreateGtkDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  auto d = std::make_unique<GtkDisplay>();
  if (!d->Start()) return nullptr;
  return d;
}

}  // namespace win::detail

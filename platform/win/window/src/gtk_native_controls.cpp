/*
 * Shows a window's controls, message boxes and file chooser as GTK widgets and posts what the user
 * does with them back through win::PostNativeInput. Change is the entry point for a control: the
 * first state for an HWND goes through Make, which builds and connects the widget, and every state
 * then goes to Apply, which writes it to the widget. Signal handlers and Apply share one Native
 * record per control: its applying flag mutes handlers while the program writes, and its edits
 * count tells Apply whether a state is older than the user's typing. Destroy ends a record's life.
 * Dialogs keep no such record; they answer once from their response handler.
 */
#include "gtk_native_controls.h"

#include <win/unicode.h>

#include <algorithm>
#include <string>
#include <vector>

namespace win::detail {
namespace {

// Results the file chooser posts: kIdOk comes only together with a file name, anything else is
// kIdCancel. Message boxes answer with their own buttons' ids instead.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

using win::NativeInput;
using win::NativeKind;

// The controls keep the sizes of the dialog's layout: no extra padding around entries and buttons,
// and text of the size the layout's units are made for (a 9-point font on a 96-dpi screen: 12
// pixels). The desktop's larger font ran past the labels' rectangles.
void InstallCompactStyle() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  ".tolvane-control { font-size: 12px; }"
                                  " .tolvane-control, .tolvane-control entry, .tolvane-control button {"
                                  " min-height: 0; padding-top: 0; padding-bottom: 0; }"
                                  " button.tolvane-control { min-width: 0; padding-left: 2px; padding-right: 2px; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the provider, so only the one from gtk_css_provider_new
  // is given up here.
  g_object_unref(css);
}

// Widgets keep to the control's rectangle: without this an entry or a list asks for the width of
// its longest text and lies over its neighbours (and takes their clicks).
void AllowNarrow(GtkWidget* widget, NativeKind kind) {
  if (kind == NativeKind::Edit || kind == NativeKind::PasswordEdit) gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
  // The combo box itself has no width in characters; the entry that is its child does.
  if (kind == NativeKind::DropDownCombo) gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(widget))), 1);
  if (kind == NativeKind::DropDownList) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
    for (GList* cell = cells; cell; cell = cell->next)
      g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, "width-chars", 1, nullptr);
    // Only the list of cells belongs to the caller; the renderers in it stay the combo box's.
    g_list_free(cells);
  }
}

// A label's text breaks into the lines its rectangle holds, as the system's static text does, and
// what does not fit is cut at the rectangle (with an ellipsis): a text wider than its place ran on
// over its neighbours and widened the window.
GtkWidget* NewLabel() {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  return label;
}

// How many lines of the label's text a rectangle of that height holds: at least one.
int LinesWithin(GtkWidget* label, int height) {
  PangoLayout* line = gtk_widget_create_pango_layout(label, "Ag汉");
  int width = 0, lineHeight = 0;
  pango_layout_get_pixel_size(line, &width, &lineHeight);
  g_object_unref(line);
  return lineHeight > 0 ? std::max(1, height / lineHeight) : 1;
}

// Widgets start empty; text, items, size and visibility all come from the first Apply.
GtkWidget* NewWidget(NativeKind kind) {
  switch (kind) {
    case NativeKind::Label:
      return NewLabel();
    case NativeKind::GroupBox:
      return gtk_frame_new("");
    case NativeKind::PushButton:
      return gtk_button_new_with_label("");
    case NativeKind::Edit:
      return gtk_entry_new();
    case NativeKind::PasswordEdit: {
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
      gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
      return entry;
    }
    case NativeKind::DropDownList:
      return gtk_combo_box_text_new();
    case NativeKind::DropDownCombo:
      return gtk_combo_box_text_new_with_entry();
  }
  return nullptr;
}

// The entry inside a control that has one, or null for the other kinds, which callers use as the
// test for editable text. A combo box with an entry keeps it as its only child.
GtkEntry* EntryOf(GtkWidget* widget, NativeKind kind) {
  if (kind == NativeKind::Edit || kind == NativeKind::PasswordEdit) return GTK_ENTRY(widget);
  if (kind == NativeKind::DropDownCombo) return GTK_ENTRY(gtk_bin_get_child(GTK_BIN(widget)));
  return nullptr;
}

// The result is a temporary: its c_str() holds only until the end of the full expression, so it is
// passed straight to GTK calls that copy the text.
std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

NativeInput Input(NativeInput::Kind kind, int result = 0) {
  NativeInput in;
  in.kind = kind;
  in.result = result;
  return in;
}

// The layer of a window's controls: a fixed layout that asks for no size of its own. The window's
// size is the window layer's alone, which its picture covers; a control that wants more room than
// its rectangle cannot widen the window past the picture (GTK drew the rest black).
struct ControlLayer {
  // GObject casts between an instance and its parent type by address, so the parent has to be the
  // first member, here and in the class struct.
  GtkFixed parent;
};
struct ControlLayerClass {
  GtkFixedClass parent;
};
// The macro defines control_layer_get_type and refers to control_layer_init and
// control_layer_class_init by name, so those two must keep their names.
G_DEFINE_TYPE(ControlLayer, control_layer, GTK_TYPE_FIXED)

void control_layer_init(ControlLayer*) {}

void control_layer_class_init(ControlLayerClass* layer) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(layer);
  widget->get_request_mode = [](GtkWidget*) { return GTK_SIZE_REQUEST_CONSTANT_SIZE; };
  widget->get_preferred_width = [](GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; };
  widget->get_preferred_height = [](GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; };
}

GtkWidget* NewControlLayer() { return GTK_WIDGET(g_object_new(control_layer_get_type(), nullptr)); }

}  // namespace

// A window holds a single child, so the first control creates the layer and later ones share it.
// Make casts the result to GtkFixed, so a child that is already there has to be one.
GtkWidget* GtkNativeControls::Container(GtkWindow* topLevel) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(topLevel));
  if (child) return child;
  GtkWidget* fixed = NewControlLayer();
  gtk_container_add(GTK_CONTAINER(topLevel), fixed);
  gtk_widget_show(fixed);
  return fixed;
}

// Builds the record and its widget; Apply must follow to fill them. The record is held by pointer
// because the signal handlers keep its address: it must not move, and it lives until Destroy
// deletes it.
GtkNativeControls::Native* GtkNativeControls::Make(HWND control, GtkWindow* topLevel, const win::NativeControl& state) {
  InstallCompactStyle();
  auto* n = new Native;
  n->hwnd = control;
  n->widget = NewWidget(state.kind);
  AllowNarrow(n->widget, state.kind);
  // Visibility is Apply's alone: a gtk_widget_show_all on the window must not reveal a control
  // whose state says hidden.
  gtk_widget_set_no_show_all(n->widget, TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(n->widget), "tolvane-control");
  gtk_fixed_put(GTK_FIXED(Container(topLevel)), n->widget, state.rect.left, state.rect.top);
  // Connect chooses its signals by shown.kind, so the kind is set before the call.
  n->shown.kind = state.kind;
  Connect(*n);
  // GTK destroys the widget along with its window, possibly before Destroy is called for the
  // control. The record then stays in the map with a null widget, which Change and Destroy check.
  g_signal_connect(n->widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Native*>(data);
                     self->widget = nullptr;
                   }),
                   n);
  m_controls[control] = n;
  return n;
}

// Connects the signal that carries the user's input for this kind. Labels and group boxes send
// nothing.
void GtkNativeControls::Connect(Native& n) {
  switch (n.shown.kind) {
    case NativeKind::PushButton:
      g_signal_connect(n.widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                         auto* self = static_cast<Native*>(data);
                         if (!self->applying) win::PostNativeInput(self->hwnd, Input(NativeInput::Kind::Click));
                       }),
                       &n);
      break;
    case NativeKind::Edit:
    case NativeKind::PasswordEdit:
      g_signal_connect(n.widget, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer data) {
                         auto* self = static_cast<Native*>(data);
                         // Setting the text from Apply emits "changed" as well; without this test
                         // the program's own text would come back as a user's edit and raise the
                         // count.
                         if (self->applying) return;
                         NativeInput in = Input(NativeInput::Kind::Text);
                         in.text = Utf8ToWide(gtk_entry_get_text(GTK_ENTRY(e)));
                         // The first edit is number 1. The number travels with the input, and
                         // Apply compares it with a state's editsSeen.
                         in.edit = ++self->edits;
                         // Remembering the typed text here lets Apply see that a state bringing
                         // the same text back changes nothing, and leave the entry alone.
                         self->shown.text = in.text;
                         win::PostNativeInput(self->hwnd, std::move(in));
                       }),
                       &n);
      break;
    case NativeKind::DropDownList:
    case NativeKind::DropDownCombo:
      g_signal_connect(n.widget, "changed", G_CALLBACK(+[](GtkComboBox* box, gpointer data) {
                         auto* self = static_cast<Native*>(data);
                         if (self->applying) return;
                         const int active = gtk_combo_box_get_active(box);
                         // Typing in a combo's entry leaves no active item (-1), so it is sent as
                         // text; choosing from the list gives an index of 0 or more and is sent as
                         // a selection.
                         NativeInput in = Input(active >= 0 ? NativeInput::Kind::Selection : NativeInput::Kind::Text);
                         in.selection = active;
                         // A plain list has no entry, so only its index is filled in here.
                         if (GtkEntry* entry = EntryOf(GTK_WIDGET(box), self->shown.kind))
                           in.text = Utf8ToWide(gtk_entry_get_text(entry));
                         in.edit = ++self->edits;
                         self->shown.selection = active;
                         self->shown.text = in.text;
                         win::PostNativeInput(self->hwnd, std::move(in));
                       }),
                       &n);
      break;
    default:
      break;
  }
}

// Writes a state to the widget, mostly where it differs from n.shown, then records it there. After
// two keystrokes n.edits is 2: a state with editsSeen 1 still updates place, items and visibility
// but not the text, while one with 2 may replace it. The state's kind must stay the one the widget
// was made for, as the casts below rely on it.
void GtkNativeControls::Apply(Native& n, const win::NativeControl& s, bool fresh) {
  GtkWidget* w = n.widget;
  // A state older than the user's latest edit keeps the widget's text and selection.
  const bool current = fresh || s.editsSeen >= n.edits;
  // Mutes the handlers until all widget calls below are done; an early return in between would
  // leave the control deaf to the user.
  n.applying = true;
  if (fresh || !win::NativeControl::SameRect(s.rect, n.shown.rect)) {
    gtk_fixed_move(GTK_FIXED(gtk_widget_get_parent(w)), w, s.rect.left, s.rect.top);
    // A size request is only a minimum: a widget that needs more gets more. That is why entries,
    // lists and captions are made willing to shrink.
    gtk_widget_set_size_request(w, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top);
    // The line limit works only together with the wrapping and ellipsizing set in NewLabel, and
    // has to follow each change of height.
    if (s.kind == NativeKind::Label) gtk_label_set_lines(GTK_LABEL(w), LinesWithin(w, s.rect.bottom - s.rect.top));
  }
  switch (s.kind) {
    case NativeKind::Label:
      gtk_label_set_text(GTK_LABEL(w), Utf8(s.text).c_str());
      break;
    case NativeKind::GroupBox:
      gtk_frame_set_label(GTK_FRAME(w), Utf8(s.text).c_str());
      break;
    case NativeKind::PushButton:
      // GTK rebuilds the button's inner label when the caption is set, so the ellipsis has to be
      // set again after it.
      gtk_button_set_label(GTK_BUTTON(w), Utf8(s.text).c_str());
      // A caption wider than the button is cut, as the system does, instead of widening the
      // button past its place (over the dialog's edge).
      if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(w)); label && GTK_IS_LABEL(label))
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
      break;
    case NativeKind::Edit:
    case NativeKind::PasswordEdit:
      // GTK takes 0 as no limit. The limit comes before the text, so a longer text is cut to it.
      gtk_entry_set_max_length(GTK_ENTRY(w), s.textLimit);
      if (current && (fresh || s.text != n.shown.text)) gtk_entry_set_text(GTK_ENTRY(w), Utf8(s.text).c_str());
      break;
    case NativeKind::DropDownList:
    case NativeKind::DropDownCombo:
      if (fresh || s.items != n.shown.items) {
        // A list filled one item at a time gets only the new item: filled anew each time, a list of
        // n items cost n² appends at the program's start.
        const std::vector<std::wstring>& shown = n.shown.items;
        // The size test comes first so that std::equal never reads past s.items. Shown {A, B} and
        // new {A, B, C} count as appended, and the loop starts at index 2; {A, X, C} differs at
        // index 1, so the list is emptied and filled from 0.
        const bool appended =
            !fresh && s.items.size() > shown.size() && std::equal(shown.begin(), shown.end(), s.items.begin());
        if (!fresh && !appended) gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
        for (size_t i = appended ? shown.size() : 0; i < s.items.size(); ++i)
          gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), Utf8(s.items[i]).c_str());
      }
      // Comes after the items, since the index refers to the new list; -1 selects nothing.
      if (current) gtk_combo_box_set_active(GTK_COMBO_BOX(w), s.selection);
      if (GtkEntry* entry = EntryOf(w, s.kind)) {
        gtk_entry_set_max_length(entry, s.textLimit);
        // Selecting an item copies its text into the entry, so the comparison is with what the
        // entry holds now, not with n.shown, and the state's text is written last.
        if (current && Utf8ToWide(gtk_entry_get_text(entry)) != s.text) gtk_entry_set_text(entry, Utf8(s.text).c_str());
      }
      break;
  }
  gtk_widget_set_sensitive(w, s.enabled);
  gtk_widget_set_visible(w, s.visible);
  // Focus is taken only when the state turns focused, so repeated states do not pull it back from
  // where the user has moved. It comes after the two calls above because a hidden or insensitive
  // widget cannot take it.
  if (s.focused && !n.shown.focused && s.visible && s.enabled) gtk_widget_grab_focus(w);
  ApplyBalloon(n, s);
  n.applying = false;
  // Copied before n.shown is overwritten: for an outdated state the record must go on describing
  // the text and selection the widget really shows, or later comparisons would be made against a
  // text that was never set.
  const win::NativeControl widgetShows = n.shown;
  n.shown = s;
  if (!current) {
    n.shown.text = widgetShows.text;
    n.shown.selection = widgetShows.selection;
  }
}

// The popover is built at the first balloon and kept for later ones; hiding only pops it down. It
// points at the control's widget.
void GtkNativeControls::ApplyBalloon(Native& n, const win::NativeControl& s) {
  if (!s.balloonShown) {
    if (n.popover) gtk_popover_popdown(GTK_POPOVER(n.popover));
    return;
  }
  if (!n.popover) {
    n.popover = gtk_popover_new(n.widget);
    // A modal popover would take the input away from the control it explains.
    gtk_popover_set_modal(GTK_POPOVER(n.popover), FALSE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    n.balloonTitle = gtk_label_new("");
    n.balloonText = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(box), n.balloonTitle, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), n.balloonText, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(n.popover), box);
    gtk_widget_show_all(box);
  }
  // The title is put into markup, so characters such as < and & are escaped; the text below is set
  // as plain text and needs none of that.
  gchar* title = g_markup_printf_escaped("<b>%s</b>", Utf8(s.balloonTitle).c_str());
  gtk_label_set_markup(GTK_LABEL(n.balloonTitle), title);
  g_free(title);
  gtk_widget_set_visible(n.balloonTitle, !s.balloonTitle.empty());
  gtk_label_set_text(GTK_LABEL(n.balloonText), Utf8(s.balloonText).c_str());
  gtk_popover_popup(GTK_POPOVER(n.popover));
}

void GtkNativeControls::Change(HWND control, GtkWindow* topLevel, const win::NativeControl& state) {
  auto it = m_controls.find(control);
  Native* n = it == m_controls.end() ? nullptr : it->second;
  const bool fresh = !n;
  if (fresh) n = Make(control, topLevel, state);
  // The widget has gone with its window; the record waits for Destroy.
  if (!n->widget) return;
  Apply(*n, state, fresh);
}

void GtkNativeControls::Destroy(HWND control) {
  auto it = m_controls.find(control);
  if (it == m_controls.end()) return;
  Native* n = it->second;
  m_controls.erase(it);
  if (n->widget) {
    // The handlers hold n, which is deleted below, so they are disconnected before the widget is
    // destroyed; its "destroy" handler then does not run either.
    g_signal_handlers_disconnect_by_data(n->widget, n);
    gtk_widget_destroy(n->widget);
  }
  delete n;
}

// A message box as the system draws it: its own buttons (not the toolkit's stock "OK") and the
// icon its flags ask for.
void GtkNativeControls::ShowMessage(HWND model, GtkWindow* owner, const win::NativeDialog& d) {
  // The text goes through "%s" so that a percent sign in it is not read as a format. The box is
  // modal to its owner, but this call does not wait: the answer comes later through the response
  // handler.
  GtkWidget* box =
      gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", Utf8(d.text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), Utf8(d.caption).c_str());
  // The button's id becomes GTK's response. GTK's own responses are negative, so ids must be
  // positive to be told apart: a button with id 1 answers 1, while closing the box (-4) with an
  // escapeResult of 2 answers 2.
  for (const auto& [id, text] : d.buttons) gtk_dialog_add_button(GTK_DIALOG(box), Utf8(text).c_str(), id);
  if (!d.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(box), d.buttons.front().first);
  const char* icon = d.icon == win::NativeDialog::Icon::Warning       ? "dialog-warning"
                     : d.icon == win::NativeDialog::Icon::Error       ? "dialog-error"
                     : d.icon == win::NativeDialog::Icon::Information ? "dialog-information"
                     : d.icon == win::NativeDialog::Icon::Question    ? "dialog-question"
                                                                      : nullptr;
  if (icon) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    // Showing the box does not show a child added to it, so the image is shown by itself.
    gtk_widget_show(image);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  struct Answer {
    HWND model;
    int escape;
  };
  // The handler runs after this function has returned, so it gets copies instead of d. The dialog
  // owns them and deletes them when it is finalized.
  auto* answer = new Answer{model, d.escapeResult};
  g_object_set_data_full(
      G_OBJECT(box), "tolvane-answer", answer, +[](gpointer p) { delete static_cast<Answer*>(p); });
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     const auto* a = static_cast<const Answer*>(data);
                     // Esc or the close box: what Esc answers, or nothing where Esc does nothing.
                     const int result = response > 0 ? response : a->escape;
                     if (result == 0) return;
                     win::PostNativeInput(a->model, Input(NativeInput::Kind::DialogResult, result));
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   answer);
  gtk_widget_show(box);
}

// Message boxes go to ShowMessage; the other kind opens a file chooser. Neither blocks, and the
// result is posted to model as a DialogResult.
void GtkNativeControls::ShowDialog(HWND model, GtkWindow* owner, const win::NativeDialog& d) {
  if (d.kind == win::NativeDialog::Kind::Message) {
    ShowMessage(model, owner, d);
    return;
  }
  // The native chooser is not a widget and no window owns it: the reference made here keeps it
  // alive until the response handler releases it.
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(Utf8(d.caption).c_str(), owner, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  for (const auto& [name, pattern] : d.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, Utf8(name).c_str());
    gtk_file_filter_add_pattern(filter, Utf8(pattern).c_str());
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     // Starts as a cancel and becomes kIdOk only once there is a file name. GTK
                     // returns null for a choice without a local path, which therefore counts as
                     // cancelled even when accepted.
                     NativeInput in = Input(NativeInput::Kind::DialogResult, kIdCancel);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                       if (file) {
                         in.text = Utf8ToWide(file);
                         in.result = kIdOk;
                         g_free(file);
                       }
                     }
                     win::PostNativeInput(static_cast<HWND>(data), std::move(in));
                     g_object_unref(dialog);
                   }),
                   model);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace win::detail

/* The yardstick of the seat client's benchmark: the least a GTK 3 program with a window of the
   call window's size and a status icon costs. Runs until it is killed. */
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal-tray-window");
  gtk_window_set_default_size(GTK_WINDOW(window), 560, 310);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkStatusIcon* icon = gtk_status_icon_new_from_icon_name("dialog-information");
  gtk_status_icon_set_visible(icon, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

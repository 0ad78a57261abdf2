// The yardstick of the start-up benches: the least a GTK 3 program does to show a dialog.
#include <gtk/gtk.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Our window layer turns GTK's GL off (everything is drawn with Cairo); the yardstick does too.
  setenv("GDK_GL", "disable", 0);
  gtk_init(&argc, &argv);
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), "minimal-gtk-dialog");
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), gtk_label_new("minimal"));
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(dialog);
  gtk_main();
  return 0;
}

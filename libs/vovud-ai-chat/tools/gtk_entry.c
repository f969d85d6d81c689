/* A GTK 3 window of 1280 x 800 with one text entry near its bottom, focused:
 * the anchor the conversation bench types into, beside the program's
 * composer. scripts/bench builds it with the system's GTK only when it runs
 * the key bench. */

#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "GTK Entry");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new(""), TRUE, TRUE, 0);
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_margin_start(entry, 300);
    gtk_widget_set_margin_end(entry, 40);
    gtk_widget_set_margin_bottom(entry, 60);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_main();
    return 0;
}

/* A GTK 3 window of the interaction tests: one entry holding "hello world" with the caret
 * at offset 5. Once the window is active it writes "entry x y width height" (screen
 * pixels) to the file named by its argument. */
#include <gtk/gtk.h>
#include <stdio.h>

static const char *output;
static GtkWidget *window;
static GtkWidget *entry;

static gboolean report(gpointer unused)
{
    (void)unused;
    if (!gtk_window_is_active(GTK_WINDOW(window))) {
        return G_SOURCE_CONTINUE;
    }
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(entry), &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(entry, &allocation);
    if (!gtk_widget_get_has_window(entry)) {
        /* The entry draws into its parent's window: its allocation is relative to it. */
        x += allocation.x;
        y += allocation.y;
    }
    char part[4096];
    snprintf(part, sizeof part, "%s.part", output);
    FILE *file = fopen(part, "w");
    if (!file) {
        return G_SOURCE_REMOVE;
    }
    fprintf(file, "entry %d %d %d %d\n", x, y, allocation.width, allocation.height);
    fclose(file);
    rename(part, output);
    return G_SOURCE_REMOVE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc < 2) {
        return 2;
    }
    output = argv[1];
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Kestio GTK text window");
    gtk_window_move(GTK_WINDOW(window), 700, 80);
    gtk_window_set_default_size(GTK_WINDOW(window), 360, 80);
    GtkWidget *fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), "hello world");
    gtk_widget_set_size_request(entry, 300, -1);
    gtk_fixed_put(GTK_FIXED(fixed), entry, 20, 20);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_editable_set_position(GTK_EDITABLE(entry), 5);
    g_timeout_add(50, report, NULL);
    gtk_main();
    return 0;
}

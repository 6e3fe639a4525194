/*
 * Runs modal GTK boxes and a folder chooser for callers on any thread. Each public method puts its
 * widget work in a lambda and gives it to run_on_gtk_main(), which returns only once the lambda
 * has run, so capturing arguments and result locals by reference holds. The answer travels back
 * through those locals.
 */
#include "platform/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <memory>

#include "base/path_text.h"
#include "platform/gtk_main_thread.h"

namespace sorvi::platform {

namespace {

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::kInfo:
      return GTK_MESSAGE_INFO;
    case MessageKind::kWarning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::kError:
      return GTK_MESSAGE_ERROR;
  }
  // Reached only by a value outside the enumerators, which is then shown as information.
  return GTK_MESSAGE_INFO;
}

// Shows one message box and returns the response.
int run_box(MessageKind kind, GtkButtonsType buttons, const std::string& title,
            const std::string& body) {
  // The text parameter is a printf format, so the body goes in as an argument: "50% done" is shown
  // as written.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(kind), buttons,
                                          "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response;
}

}  // namespace

void GtkDialogs::message(MessageKind kind, const std::string& title, const std::string& body) {
  run_on_gtk_main([&] { run_box(kind, GTK_BUTTONS_OK, title, body); }, on_main_thread());
}

bool GtkDialogs::confirm(MessageKind kind, const std::string& title, const std::string& body) {
  bool yes = false;
  // Closing the box without choosing gives a response other than YES and so counts as No.
  run_on_gtk_main([&] { yes = run_box(kind, GTK_BUTTONS_YES_NO, title, body) == GTK_RESPONSE_YES; },
                  on_main_thread());
  return yes;
}

std::optional<std::string> GtkDialogs::pick_folder(const std::string& title) {
  std::optional<std::string> folder;
  run_on_gtk_main(
      [&] {
        GtkWidget* chooser = gtk_file_chooser_dialog_new(
            title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
            GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
        if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
          // GTK returns an allocated string, or null when the choice has no local path; null
          // leaves `folder` empty, just as a cancel does.
          std::unique_ptr<gchar, decltype(&g_free)> name(
              gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)), &g_free);
          // The chooser gives the folder in the file system's own bytes.
          if (name) folder = path_text(name.get());
        }
        gtk_widget_destroy(chooser);
      },
      on_main_thread());
  return folder;
}

}  // namespace sorvi::platform

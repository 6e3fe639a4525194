/*
 * Brings the parts up one after another, then gives the main thread to GTK or to a plain work
 * queue. Each stage feeds the next: dialogs and events go into the setup services, setup yields
 * the application state, the dispatcher is built from that state, and the door calls the
 * dispatcher. The choice between window and door alone decides which dialogs are used, how work
 * reaches the main thread, which port is asked for and how the run ends. Most locals of run_app()
 * are shared by reference or pointer with later ones, so their order of declaration matters.
 */
#include "platform/shell.h"

#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/context_thread.h"
#include "app/launch_dialogs.h"
#include "app/panic_hook.h"
#include "app/startup.h"
#include "config/app_context.h"
#include "core/ai/ai_prefetch.h"
#include "core/scan/file_watcher.h"
#include "platform/data_dir.h"
#include "platform/desktop_window.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_main_thread.h"
#include "platform/headless_dialogs.h"
#include "platform/library_folders.h"
#include "platform/loopback_door.h"
#include "platform/main_queue.h"
#include "platform/page_dialogs.h"
#include "platform/window_port.h"

namespace sorvi::platform {

namespace {

constexpr std::string_view kFailedToStartTitle = "Sorvi failed to start";

// The shell could not start: the launch log, the box, and the exit code.
int failed_to_start(Dialogs& dialogs, const std::string& text, int exit_code) {
  // The log entry comes first, so the text is handed over before the box can hold things up.
  app::append_launch_log(text);
  app::show_fatal_dialog(dialogs, kFailedToStartTitle, text);
  return exit_code;
}

// The launch update check's client: the self-updater with the compiled-in settings.
app::MakeUpdateCheck launch_update_check(UpdaterOptions options) {
  // Both lambdas own what they capture, because they are called after this function has returned.
  // The updater is created only when the outer one runs, so a bad key surfaces there as an error.
  return [options]() -> Result<app::UpdateCheck> {
    Result<SelfUpdater> made = SelfUpdater::create(options);
    if (!made) return fail(std::move(made.error()));
    auto updater = std::make_shared<const SelfUpdater>(std::move(*made));
    return app::UpdateCheck([updater]() -> Result<std::optional<std::string>> {
      Result<std::optional<UpdateOffer>> offer = updater->check();
      if (!offer) return fail(std::move(offer.error()));
      // The result has three forms: a failure, an empty value when up to date, or the new
      // version's text. The rest of the offer is dropped.
      if (!*offer) return std::optional<std::string>();
      return std::optional<std::string>((*offer)->version);
    });
  };
}

}  // namespace

int run_app(const ShellOptions& options, const MakeDispatcher& make_dispatcher) {
  app::install_launch_panic_hook();
  // A page that went away mid-answer is an error of that one write, not the process's
  // end.
  std::signal(SIGPIPE, SIG_IGN);

  // The shell's parts. Boxes go to standard error until GTK is up, or for the door
  // alone until a page listens.
  const GetEnv env = process_environment();
  Result<HeadlessAnswers> answers = HeadlessAnswers::from_environment(env);
  // Rejected settings fall back to default answers here, so that there is already a dialog object
  // to report the rejection with.
  auto headless = std::make_shared<HeadlessDialogs>(answers.value_or(HeadlessAnswers{}));
  app::set_launch_dialogs(headless);
  if (!answers) return failed_to_start(*headless, answers.error().full_text(), 2);
  auto events = std::make_shared<EventBroadcaster>();
  // The door alone shows the boxes in the browser's page; before a page listens they go
  // to standard error.
  std::shared_ptr<PageDialogs> page_dialogs;
  std::shared_ptr<NativeDialogs> dialogs;
  if (options.window) {
    // Unlike gtk_init(), this call returns false when there is no display instead of ending the
    // process, which leaves room to report it through the headless dialogs.
    if (!gtk_init_check(nullptr, nullptr)) {
      return failed_to_start(*headless,
                             "cannot open the display (run `sorvi serve` where there is none)", 0);
    }
    dialogs = std::make_shared<GtkDialogs>();
  } else {
    // Also kept under its own type, because the door takes it as a part; with a window it stays
    // null.
    page_dialogs = std::make_shared<PageDialogs>(events, headless);
    dialogs = page_dialogs;
  }
  app::set_launch_dialogs(dialogs);
  const AppHandle handle{events, dialogs};
  auto opener = std::make_shared<GioOpener>();
  const UpdaterOptions updater_options = compiled_in_updater_options(env);
  PluginServices plugin_services{.dialogs = dialogs,
                                 .opener = opener,
                                 .process = std::make_shared<SystemProcessControl>(options.argv),
                                 .events = events};
  // An updater that cannot be created does not stop the launch: the reason is stored as text in
  // its place and startup goes on.
  if (Result<SelfUpdater> updater = SelfUpdater::create(updater_options)) {
    plugin_services.updater = std::make_shared<const SelfUpdater>(std::move(*updater));
  } else {
    plugin_services.updater_failure = "updater init failed: " + updater.error().full_text();
  }

  std::optional<config::AppContext> context;
  // The lambda fills `context` through a reference. A false result must leave the function, since
  // later lines read the context's assets, window and icon without checking.
  if (!app::run_on_context_thread(
          [&] { context = config::build_app_context(config::embedded_assets()); })) {
    std::fprintf(stderr,
                 "[sorvi launch] the generated application context panicked during creation\n");
    return app::kPanicExitCode;
  }

  app::SetupServices services;
  services.dialogs = dialogs;
  services.handle = handle;
  // Captures `options` and `env` by reference; both live until run_app() returns, as does
  // `services`.
  services.resolve_data_dir = [&] { return resolve_data_dir(options.data_dir, env); };
  services.make_update_check = launch_update_check(updater_options);
  services.ai_settings = ai::ai_settings_from_environment(env);
  services.start_ai_prefetch = [](const AppHandle& app, const std::filesystem::path& data_dir,
                                  const ai::AiSettings& settings) {
    ai::start_ai_prefetch(app.events, data_dir, settings);
  };
  services.start_file_watcher = [](const AppHandle& app, const AppState& state) {
    scan::start_file_watcher(app.events, state.db, state.thumbs_dir,
                             {.data_folder = scan::DataFolder(state.data_dir)});
  };
  std::expected<app::RunningApp, app::SetupFailure> running = app::setup_app(services);
  if (!running) {
    // Another running instance ends this one with code 1 and no box from here; other setup
    // failures take the panic path with their text.
    if (running.error().already_running) return 1;
    app::panic_on_setup_failure(running.error().text);
  }
  const std::shared_ptr<const AppState> state = running->state;

  // The command dispatcher, then the doors that feed it.
  const std::unique_ptr<app::CommandDispatcher> dispatcher = make_dispatcher(state, handle);
  LibraryFolders library_folders = catalogue_library_folders(state->readers);
  MainQueue main_queue;
  // The door gets a bare pointer to the dispatcher and, without a window, a reference to the
  // queue. Both are declared before the door, so they are destroyed after it.
  LoopbackDoorParts parts{
      .dispatcher = dispatcher.get(),
      .post_to_main = options.window ? PostToMain(&post_to_gtk_main)
                                     : PostToMain([&main_queue](std::function<void()> work) {
                                         main_queue.post(std::move(work));
                                       }),
      .events = events,
      .scope = std::make_shared<const AssetScope>(
          AssetScope::for_user(state->data_dir, std::move(library_folders))),
      .plugins = std::make_shared<PluginCalls>(std::move(plugin_services)),
      .page_dialogs = page_dialogs,
      .assets = context->assets,
  };
  // The door alone insists on the requested port and fails when it is busy. The window only
  // prefers its remembered port and accepts another.
  LoopbackDoorOptions door_options{.port = options.port, .any_port_when_busy = false};
  if (options.window)
    door_options = {.port = remembered_window_port(state->data_dir), .any_port_when_busy = true};
  Result<std::unique_ptr<LoopbackDoor>> door = LoopbackDoor::start(std::move(parts), door_options);
  if (!door) return failed_to_start(*dialogs, door.error().full_text(), 1);

  if (!options.window) {
    std::printf("Sorvi is serving at %s\n", (*door)->launch_url().c_str());
    // Output to a pipe is buffered, and the loop below would keep the address from its reader
    // without this flush.
    std::fflush(stdout);
    main_queue.run();  // until the process is killed
    return 0;
  }

  // On a first launch the remembered port is 0, so the door's actual port, say 41234, differs and
  // is stored. The next launch asks for 41234 and, on getting it, writes nothing.
  if ((*door)->port() != door_options.port) remember_window_port(state->data_dir, (*door)->port());
  // Built after the door, whose origin and launch address it needs. Closing the window makes
  // gtk_main() return.
  DesktopWindow window(DesktopWindowOptions{
      .window = context->window,
      .icon = context->icon,
      .web_data_dir = state->data_dir / "webview",
      .origin = (*door)->origin(),
      .opener = opener,
      .on_closed = [] { gtk_main_quit(); },
  });
  window.load((*door)->launch_url());
  window.show();
  gtk_main();
  // Closing the window ends the process at once: background threads and tasks are not
  // waited for.
  std::fflush(nullptr);
  // Runs no destructors or exit handlers, which is why the open output streams are flushed just
  // before.
  std::_Exit(0);
}

}  // namespace sorvi::platform

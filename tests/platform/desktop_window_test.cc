// The desktop window under a virtual display (ctest runs this program through
// xvfb-run): the window opens with its title and size, the page renders, a command
// called from the page is answered on the main thread, phone videos play with their
// pictures, and other sites never load in the window.
//
// Exits with kNoDisplay when no display can be opened, so the runner can tell a
// display that failed to start from a failing window.

#include "platform/desktop_window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "base/panic.h"
#include "config/app_context.h"
#include "platform/fake_dispatcher.h"
#include "platform/gtk_main_thread.h"
#include "platform/headless_dialogs.h"
#include "platform/loopback_door.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::platform {
namespace {

constexpr int kNoDisplay = 3;
// Limits for things that happen asynchronously; generous, since the test asserts
// outcomes, not speed.
constexpr std::chrono::seconds kPatience{60};

// Runs the GTK main loop until `done` holds or patience runs out; the outcome.
bool pump_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class RecordingOpener : public SystemOpener {
 public:
  Status open_url(const std::string& url) override {
    if (panics) panic("the opener broke");
    std::lock_guard lock(mutex);
    urls.push_back(url);
    return {};
  }
  Status open_folder(const std::filesystem::path&) override { return {}; }
  Status open_video(const std::filesystem::path&) override { return {}; }
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex);
    return urls;
  }
  std::mutex mutex;
  std::vector<std::string> urls;
  std::atomic<bool> panics{false};
};

// Runs a script in the page (awaiting a promise it returns), with `path` as a variable
// of that name when given, and gives its value as text, or the error.
std::string run_in_page(WebKitWebView* view, const std::string& body,
                        const std::optional<std::string>& path = std::nullopt) {
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  GVariant* arguments = nullptr;  // floating: the call takes it
  if (path) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "path", g_variant_new_string(path->c_str()));
    arguments = g_variant_builder_end(&builder);
  }
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, arguments, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          out->text = std::string("error: ") + (error ? error->message : "?");
          if (error) g_error_free(error);
        }
        out->done = true;
      },
      &outcome);
  EXPECT_TRUE(pump_until([&] { return outcome.done; })) << "script did not finish: " << body;
  return outcome.text;
}

class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = config::build_app_context(config::embedded_assets());
    dispatcher.add("ping", [this](const Json& args) {
      answered_on_main = std::this_thread::get_id() == main_thread;
      return app::Reply{true, R"({"pong":)" + args.value("n", Json(0)).dump() + "}"};
    });
    LoopbackDoorParts parts{
        .dispatcher = &dispatcher,
        .post_to_main = &post_to_gtk_main,
        .events = std::make_shared<EventBroadcaster>(),
        .scope =
            std::make_shared<const AssetScope>(std::vector<std::filesystem::path>{scratch.path()}),
        .plugins = std::make_shared<PluginCalls>(PluginServices{
            .dialogs = std::make_shared<HeadlessDialogs>(HeadlessAnswers{}), .opener = opener}),
        .assets = context.assets,
    };
    auto started = LoopbackDoor::start(std::move(parts), {});
    ASSERT_TRUE(started.has_value()) << started.error().full_text();
    door = std::move(*started);
    window = std::make_unique<DesktopWindow>(DesktopWindowOptions{
        .window = context.window,
        .icon = context.icon,
        .web_data_dir = scratch / "webview",
        .origin = door->origin(),
        .opener = opener,
        .on_closed = nullptr,
    });
    g_signal_connect(window->web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(data);
                     }),
                     &loads_finished);
    window->load(door->launch_url());
    window->show();
    ASSERT_TRUE(
        pump_until([&] { return loads_finished > 0 && gtk_widget_get_mapped(window->widget()); }));
  }

  std::string current_uri() const { return webkit_web_view_get_uri(window->web_view()); }

  const std::thread::id main_thread = std::this_thread::get_id();
  testing::ScratchDir scratch;
  config::AppContext context;
  testing::FakeDispatcher dispatcher;
  std::atomic<bool> answered_on_main{false};
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::unique_ptr<LoopbackDoor> door;
  std::unique_ptr<DesktopWindow> window;
  int loads_finished = 0;
};

TEST_F(DesktopWindowTest, TheWindowShowsThePageAndAnswersItsCommands) {
  GtkWindow* gtk_window = GTK_WINDOW(window->widget());
  EXPECT_STREQ(gtk_window_get_title(gtk_window), "Sorvi");
  EXPECT_NE(gtk_window_get_icon(gtk_window), nullptr);
  int width = 0, height = 0;
  ASSERT_TRUE(pump_until([&] {
    gtk_window_get_size(gtk_window, &width, &height);
    return width == 1400 && height == 900;
  })) << width
      << "x" << height;

  // The launch address bought the cookie and was replaced by the page's own.
  EXPECT_EQ(current_uri(), door->origin() + "/");
  EXPECT_EQ(run_in_page(window->web_view(), "return document.title;"), "Sorvi");

  const std::string answer = run_in_page(window->web_view(), R"(
      const res = await fetch('/ipc/ping', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                            body: JSON.stringify({n: 41})});
      return res.status + ' ' + await res.text();)");
  EXPECT_EQ(answer, R"(200 {"pong":41})");
  EXPECT_TRUE(answered_on_main);
  EXPECT_EQ(run_in_page(window->web_view(), R"(
      const res = await fetch('/ipc/missing', {method: 'POST', body: '{}'});
      return res.status + ' ' + await res.text();)"),
            "400 Command missing not found");

  // A screenshot of the rendered page: the window's size, and more than one colour.
  cairo_surface_t* shot = nullptr;
  webkit_web_view_get_snapshot(
      window->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        *static_cast<cairo_surface_t**>(data) =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
      },
      &shot);
  ASSERT_TRUE(pump_until([&] { return shot != nullptr; }));
  const std::filesystem::path picture =
      std::filesystem::path(SORVI_TEST_OUTPUT_DIR) / "desktop_window.png";
  EXPECT_EQ(cairo_surface_write_to_png(shot, picture.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(shot);
  const int shot_width = cairo_image_surface_get_width(shot);
  const int shot_height = cairo_image_surface_get_height(shot);
  EXPECT_EQ(shot_width, 1400);
  EXPECT_EQ(shot_height, 900);
  const unsigned char* pixels = cairo_image_surface_get_data(shot);
  const int stride = cairo_image_surface_get_stride(shot);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < shot_height; y += 3) {
    for (int x = 0; x < shot_width; x += 3) {
      colours.insert(*reinterpret_cast<const std::uint32_t*>(pixels + y * stride + x * 4));
    }
  }
  EXPECT_GT(colours.size(), 2u);
  cairo_surface_destroy(shot);
}

// The window's web view passes the page's question "has it changed?" to the door and
// its answer back as it is: the page keeps the people overview it has on a 304.
TEST_F(DesktopWindowTest, AnUnchangedLargeAnswerComesBackWithoutItsBody) {
  dispatcher.add("large", [](const Json&) {
    return app::Reply{true, R"({"text":")" + std::string(100'000, 'a') + R"("})"};
  });
  EXPECT_EQ(run_in_page(window->web_view(), R"(
      const ask = (tag) => fetch('/ipc/large', {method: 'POST', body: '{}',
          headers: tag ? {'Content-Type': 'application/json', 'If-None-Match': tag}
                       : {'Content-Type': 'application/json'}});
      const first = await ask(null);
      const tag = first.headers.get('ETag');
      const length = (await first.text()).length;
      const again = await ask(tag);
      return [first.status, length, again.status, (await again.text()).length].join(' ');)"),
            "200 100011 304 0");
}

// Regression: without the GStreamer decoders WebKit only recommends, an iPhone's HEVC
// .MOV played its sound over a still poster.
TEST_F(DesktopWindowTest, PhoneVideosPlayWithTheirPictures) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  };
  const Case cases[] = {
      {"IMG_0001.MOV", {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1"}},
      {"VID_0002.mp4", {"-c:v", "libx264"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = scratch / c.name;
    std::vector<std::string> argv{testing::kFfmpeg, "-nostdin", "-v", "error", "-f", "lavfi",
                                  "-i", "testsrc=duration=1:size=320x180:rate=25", "-f", "lavfi",
                                  "-i", "sine=frequency=440:duration=1", "-pix_fmt", "yuv420p"};
    argv.insert(argv.end(), c.codec.begin(), c.codec.end());
    argv.insert(argv.end(), {"-c:a", "aac", file.string()});
    testing::run_ok(argv);
    // The picture's size once it is known; a video whose pictures cannot be decoded
    // plays on without one, or fails. On a busy machine WebKit may report the metadata,
    // and even the first data, before the picture's size, which then comes with a
    // "resize".
    EXPECT_EQ(run_in_page(window->web_view(), R"(
        const video = document.createElement('video');
        video.muted = true;
        video.src = '/asset/' + encodeURIComponent(path);
        document.body.append(video);
        return await new Promise((done) => {
          const size = () => video.videoWidth + 'x' + video.videoHeight;
          const judge = () => { if (video.videoWidth > 0) done(size()); };
          video.addEventListener('loadedmetadata', judge);
          video.addEventListener('resize', judge);
          video.addEventListener('timeupdate', () => { if (video.currentTime > 0.5) done(size()); });
          video.addEventListener('ended', () => done(size()));
          video.addEventListener('error', () => done('error ' + (video.error && video.error.code)));
          video.play();
        });)",
                           file.string()),
              "320x180");
  }
}

TEST_F(DesktopWindowTest, TheWindowKeepsItsMinimumSize) {
  GtkWindow* gtk_window = GTK_WINDOW(window->widget());
  gtk_window_resize(gtk_window, 300, 200);
  int width = 0, height = 0;
  pump_until([&] {
    gtk_window_get_size(gtk_window, &width, &height);
    return width != 1400;
  });
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 640);
}

TEST_F(DesktopWindowTest, OtherSitesGoToTheBrowserAndNeverIntoTheWindow) {
  const std::string page = current_uri();
  run_in_page(window->web_view(), "window.location.href = 'https://example.org/help'; return 1;");
  ASSERT_TRUE(pump_until([&] { return opener->opened().size() == 1; }));
  run_in_page(window->web_view(), "window.open('https://example.org/new', '_blank'); return 1;");
  ASSERT_TRUE(pump_until([&] { return opener->opened().size() == 2; }));
  run_in_page(window->web_view(), "window.location.href = 'file:///etc/passwd'; return 1;");
  // A page-internal navigation still works, and shows the window never left its page.
  run_in_page(window->web_view(), "window.location.href = '/index.html'; return 1;");
  ASSERT_TRUE(pump_until([&] { return current_uri() == door->origin() + "/index.html"; }))
      << current_uri();
  EXPECT_EQ(opener->opened(),
            (std::vector<std::string>{"https://example.org/help", "https://example.org/new"}));
  EXPECT_TRUE(window->is_own_address(page));
  EXPECT_FALSE(window->is_own_address(door->origin() + "0/"));
}

// A panic in a signal handler (here in the opener it calls) never unwinds through GTK:
// it is reported, the navigation is refused, and the window goes on.
TEST_F(DesktopWindowTest, APanicInASignalHandlerIsReportedAndTheWindowGoesOn) {
  std::vector<std::string> panics;  // the hook runs on this, the main, thread
  set_panic_hook([&](const PanicInfo& info) { panics.push_back(info.message.value_or("")); });
  opener->panics = true;
  run_in_page(window->web_view(), "window.location.href = 'https://example.org/help'; return 1;");
  ASSERT_TRUE(pump_until([&] { return !panics.empty(); }));
  opener->panics = false;
  run_in_page(window->web_view(), "window.location.href = '/index.html'; return 1;");
  ASSERT_TRUE(pump_until([&] { return current_uri() == door->origin() + "/index.html"; }))
      << current_uri();
  EXPECT_EQ(panics, std::vector<std::string>{"the opener broke"});
  EXPECT_TRUE(opener->opened().empty());
  set_panic_hook(nullptr);
}

}  // namespace
}  // namespace sorvi::platform

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return sorvi::platform::kNoDisplay;
  }
  return RUN_ALL_TESTS();
}

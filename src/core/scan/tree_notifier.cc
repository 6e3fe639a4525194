#include "core/scan/tree_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/path_text.h"
#include "core/scan/folder_listing.h"

namespace sorvi::scan {
namespace {

constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                          IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                          IN_MOVE_SELF | IN_EXCL_UNLINK;

}  // namespace

Result<std::unique_ptr<TreeNotifier>> TreeNotifier::create(Callback callback,
                                                           DataFolder left_out) {
  system::FileDescriptor inotify_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (inotify_fd.get() < 0) return fail_errno(errno);
  system::FileDescriptor stop_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (stop_fd.get() < 0) return fail_errno(errno);
  // The constructor is private; the object is owned from the moment it exists.
  std::unique_ptr<TreeNotifier> notifier(new TreeNotifier(
      std::move(inotify_fd), std::move(stop_fd), std::move(callback), std::move(left_out)));
  try {
    notifier->thread_ = std::thread([raw = notifier.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return fail(AppError::from_error_code(error.code()));
  }
  return notifier;
}

TreeNotifier::TreeNotifier(system::FileDescriptor inotify_fd, system::FileDescriptor stop_fd,
                           Callback callback, DataFolder left_out)
    : inotify_fd_(std::move(inotify_fd)),
      stop_fd_(std::move(stop_fd)),
      callback_(std::move(callback)),
      left_out_(std::move(left_out)) {}

TreeNotifier::~TreeNotifier() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of a counter at its maximum.
  (void)::write(stop_fd_.get(), &one, sizeof one);
  thread_.join();
}

Status TreeNotifier::watch_tree(const std::filesystem::path& root) {
  return add_watches(root.native(), true, nullptr);
}

Status TreeNotifier::add_watches(const std::string& folder, bool is_root,
                                 std::vector<std::filesystem::path>* found) {
  const std::uint32_t mask = kWatchedChanges | (is_root ? 0 : IN_DONT_FOLLOW | IN_ONLYDIR);
  const int watch = ::inotify_add_watch(inotify_fd_.get(), os_path(folder).c_str(), mask);
  if (watch < 0) return fail_errno(errno);
  {
    // A folder renamed inside the tree keeps its watch; the new path replaces the old.
    std::lock_guard lock(mutex_);
    folders_[watch] = folder;
  }
  for (const FolderEntry& entry : list_folder(folder, is_root)) {
    std::string path = join_path(folder, entry.name);
    if (entry.type == EntryType::kFolder && left_out_.is(path)) continue;
    if (found) found->emplace_back(path);
    // A folder that cannot be watched (gone already, or the watch limit reached) is
    // passed over; its changes go unseen, as the rest of the tree's do not.
    if (entry.type == EntryType::kFolder) (void)add_watches(path, false, found);
  }
  return {};
}

void TreeNotifier::run() {
  // Room for many events; each is a header and a name of at most NAME_MAX bytes.
  std::vector<char> buffer(64 * 1024);
  pollfd fds[2] = {{inotify_fd_.get(), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t length = ::read(inotify_fd_.get(), buffer.data(), buffer.size());
    if (length > 0) handle_events(buffer.data(), static_cast<std::size_t>(length));
  }
}

void TreeNotifier::handle_events(const char* buffer, std::size_t length) {
  TreeChanges changes;
  std::vector<std::filesystem::path>& paths = changes.paths;
  bool lost = false;
  for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
    inotify_event event;
    std::memcpy(&event, buffer + at, sizeof event);
    const char* name = buffer + at + sizeof(inotify_event);
    at += sizeof(inotify_event) + event.len;
    if (event.mask & IN_Q_OVERFLOW) {
      lost = true;
      continue;
    }
    std::string folder;
    {
      std::lock_guard lock(mutex_);
      const auto known = folders_.find(event.wd);
      if (known == folders_.end()) continue;
      if (event.mask & IN_IGNORED) {
        folders_.erase(known);
        continue;
      }
      folder = known->second;
    }
    // The kernel ends every watch on a file system that goes away; its files are not
    // deleted, and the watch's IN_IGNORED that follows drops the folder above.
    if (event.mask & IN_UNMOUNT) continue;
    const std::string path =
        event.len > 0 ? join_path(folder, bytes_text(std::string_view(name, ::strnlen(name, event.len))))
                      : folder;
    if ((event.mask & IN_ISDIR) && left_out_.is(path)) continue;
    paths.emplace_back(path);
    if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
      changes.moves.push_back({event.cookie, (event.mask & IN_MOVED_FROM) != 0, path});
    }
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
      // Its own changes are seen from now on; what it holds already is reported here.
      (void)add_watches(path, false, &paths);
    }
  }
  if (lost) callback_(fail("inotify queue overflow: changes were lost"));
  if (!paths.empty()) callback_(std::move(changes));
}

}  // namespace sorvi::scan

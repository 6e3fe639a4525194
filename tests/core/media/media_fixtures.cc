#include "core/media/media_fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace sorvi::media::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sorvi-media-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ToolRun run_tool(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  ToolRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (spawned != 0) return run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string run_ok(const std::vector<std::string>& argv) {
  ToolRun run = run_tool(argv);
  std::string line;
  for (const std::string& a : argv) line += a + " ";
  EXPECT_EQ(run.exit_code, 0) << line;
  return run.out;
}

void make_picture(const std::filesystem::path& path, std::vector<std::string> args) {
  args.insert(args.begin(), kConvert);
  args.push_back(path.string());
  run_ok(args);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

namespace {

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kSRational = 10;

// Appends one IFD at the end of `tiff` (offsets count from the TIFF header) with its
// out-of-line values after it; returns the position of its next-IFD link.
std::size_t append_ifd(std::string& tiff, std::vector<ExifEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
  const std::size_t start = tiff.size();
  const std::size_t data_start = start + 2 + 12 * entries.size() + 4;
  std::string data;
  put16(tiff, static_cast<std::uint16_t>(entries.size()));
  for (const ExifEntry& e : entries) {
    put16(tiff, e.tag);
    put16(tiff, e.type);
    put32(tiff, e.count);
    if (e.data.size() <= 4) {
      std::string inline_value = e.data;
      inline_value.resize(4, '\0');
      tiff += inline_value;
    } else {
      put32(tiff, static_cast<std::uint32_t>(data_start + data.size()));
      data += e.data;
      if (data.size() % 2) data += '\0';
    }
  }
  const std::size_t link = tiff.size();
  put32(tiff, 0);
  tiff += data;
  return link;
}

}  // namespace

ExifEntry ascii(std::uint16_t tag, std::string_view text) {
  std::string data(text);
  data += '\0';
  return {tag, kAscii, static_cast<std::uint32_t>(data.size()), data};
}

ExifEntry ascii_raw(std::uint16_t tag, std::string_view bytes) {
  return {tag, kAscii, static_cast<std::uint32_t>(bytes.size()), std::string(bytes)};
}

ExifEntry shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values) {
  std::string data;
  for (auto v : values) put16(data, v);
  return {tag, kShort, static_cast<std::uint32_t>(values.size()), data};
}

ExifEntry longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
  std::string data;
  for (auto v : values) put32(data, v);
  return {tag, kLong, static_cast<std::uint32_t>(values.size()), data};
}

ExifEntry rationals(std::uint16_t tag,
                    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values) {
  std::string data;
  for (auto [n, d] : values) {
    put32(data, n);
    put32(data, d);
  }
  return {tag, kRational, static_cast<std::uint32_t>(values.size()), data};
}

ExifEntry srationals(std::uint16_t tag,
                     std::initializer_list<std::pair<std::int32_t, std::int32_t>> values) {
  std::string data;
  for (auto [n, d] : values) {
    put32(data, static_cast<std::uint32_t>(n));
    put32(data, static_cast<std::uint32_t>(d));
  }
  return {tag, kSRational, static_cast<std::uint32_t>(values.size()), data};
}

std::string exif_jpeg(const ExifBlock& block) {
  std::string tiff = "II";
  put16(tiff, 42);
  put32(tiff, 8);

  // IFD0 carries links to the sub-IFDs; their offsets are patched once known.
  std::vector<ExifEntry> ifd0 = block.ifd0;
  if (!block.exif.empty()) ifd0.push_back(longs(0x8769, {0}));
  if (!block.gps.empty()) ifd0.push_back(longs(0x8825, {0}));
  const std::size_t ifd0_start = tiff.size();
  const std::size_t ifd0_link = append_ifd(tiff, ifd0);

  std::sort(ifd0.begin(), ifd0.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
  const auto patch_pointer = [&](std::uint16_t tag) {
    for (std::size_t i = 0; i < ifd0.size(); ++i) {
      if (ifd0[i].tag == tag)
        set32(tiff, ifd0_start + 2 + 12 * i + 8, static_cast<std::uint32_t>(tiff.size()));
    }
  };
  if (!block.exif.empty()) {
    patch_pointer(0x8769);
    append_ifd(tiff, block.exif);
  }
  if (!block.gps.empty()) {
    patch_pointer(0x8825);
    append_ifd(tiff, block.gps);
  }
  if (!block.ifd1.empty()) {
    set32(tiff, ifd0_link, static_cast<std::uint32_t>(tiff.size()));
    append_ifd(tiff, block.ifd1);
  }

  std::string app1 = std::string("Exif\0\0", 6) + tiff;
  std::string jpeg = "\xff\xd8\xff\xe1";
  jpeg += static_cast<char>(((app1.size() + 2) >> 8) & 0xff);
  jpeg += static_cast<char>((app1.size() + 2) & 0xff);
  jpeg += app1;
  jpeg += "\xff\xd9";
  return jpeg;
}

}  // namespace sorvi::media::testing

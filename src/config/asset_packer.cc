// sorvi_asset_packer: the build step that embeds a folder of web assets.
//
//   sorvi_asset_packer --input DIR [--fallback DIR] --name FUNCTION --blob OUT.bin
//                      --index OUT.cc --asm OUT.S --manifest OUT.txt [--depfile OUT.d]
//
// Uses --input when it holds an "index.html", else --fallback. Every regular file
// below the folder becomes one entry keyed by "/" + its relative path; its bytes are
// compressed into one Brotli stream (quality 11), and the streams are concatenated
// into OUT.bin. OUT.S pulls OUT.bin into the object file with the assembler's .incbin
// (so the compiler never sees the bytes), and OUT.cc holds the index, sorted by key,
// with `const AssetTable& sorvi::config::FUNCTION()` over the two.
//
// OUT.txt lists the files packed last time with their sizes and modification times and
// is rewritten on every run; when nothing in it changed, the other outputs are left
// alone, so nothing downstream is rebuilt. OUT.d names, for the build, every folder and
// file the outputs were made from: a file edited, added or removed below the folder
// runs the packer again, and nothing else does.

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path input;
  fs::path fallback;
  std::string name;
  fs::path blob;
  fs::path index;
  fs::path assembly;
  fs::path manifest;
  fs::path depfile;
};

struct Packed {
  std::string key;
  fs::path source;
  std::string compressed;
  std::uint64_t decoded_size = 0;
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "sorvi_asset_packer: %s\n", message.c_str());
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) die("cannot write " + path.string());
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    die("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal of arbitrary bytes: octal escapes for anything but plain
// printable ASCII.
std::string cpp_literal(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string read_if_present(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

Options parse_options(int argc, char** argv) {
  Options options;
  const std::map<std::string, fs::path*> paths = {
      {"--input", &options.input},  {"--fallback", &options.fallback},
      {"--blob", &options.blob},    {"--index", &options.index},
      {"--asm", &options.assembly}, {"--manifest", &options.manifest},
      {"--depfile", &options.depfile},
  };
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--name") {
      options.name = argv[i + 1];
    } else if (auto it = paths.find(flag); it != paths.end()) {
      *it->second = argv[i + 1];
    } else {
      die("unknown option " + flag);
    }
  }
  if (options.input.empty() || options.name.empty() || options.blob.empty() ||
      options.index.empty() || options.assembly.empty() || options.manifest.empty()) {
    die("usage: --input DIR [--fallback DIR] --name FUNCTION --blob F --index F --asm F --manifest "
        "F [--depfile F]");
  }
  return options;
}

// A folder to pack: its files, sorted by key, and every folder below it, itself first.
struct Tree {
  std::vector<Packed> files;
  std::vector<fs::path> folders;
};

Tree collect(const fs::path& root) {
  Tree tree;
  tree.folders.push_back(root);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) {
      tree.folders.push_back(entry.path());
    } else if (entry.is_regular_file()) {
      tree.files.push_back(
          {"/" + entry.path().lexically_relative(root).generic_string(), entry.path()});
    }
  }
  std::sort(tree.files.begin(), tree.files.end(),
            [](const Packed& a, const Packed& b) { return a.key < b.key; });
  return tree;
}

// One path of a Makefile-style dependency file: spaces and '#' escaped with a backslash,
// '$' doubled.
std::string depfile_path(const fs::path& path) {
  std::string out;
  for (char c : fs::absolute(path).string()) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Folders are listed beside the files because a folder's time changes when a file is
// added to it or removed from it.
void write_depfile(const Options& options, const fs::path& root, const Tree& tree) {
  std::string out = depfile_path(options.manifest) + ":";
  const auto add = [&out](const fs::path& path) { out += " \\\n  " + depfile_path(path); };
  // The input folder decides between input and fallback, so it is named even while the
  // fallback is packed.
  if (root != options.input && fs::is_directory(options.input)) add(options.input);
  for (const fs::path& folder : tree.folders) add(folder);
  for (const Packed& file : tree.files) add(file.source);
  write_file(options.depfile, out + "\n");
}

// What the outputs were made from: the options and every file with its size and time.
std::string manifest_of(const Options& options, const fs::path& root,
                        const std::vector<Packed>& files) {
  std::ostringstream out;
  out << "packer 1\nroot " << root.string() << "\nname " << options.name << "\n";
  for (const Packed& file : files) {
    out << file.key << " " << fs::file_size(file.source) << " "
        << fs::last_write_time(file.source).time_since_epoch().count() << "\n";
  }
  return out.str();
}

void compress_all(std::vector<Packed>& files) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      const std::string bytes = read_file(files[i].source);
      files[i].decoded_size = bytes.size();
      files[i].compressed = compress(bytes);
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

// Packs the files into the blob, the index and the assembly stub.
void write_outputs(const Options& options, const fs::path& root, std::vector<Packed>& files) {
  compress_all(files);

  std::string blob;
  std::ostringstream index;
  index << "// Generated by sorvi_asset_packer from " << root.string() << "; do not edit.\n"
        << "#include <array>\n#include <string_view>\n\n#include \"config/embedded_assets.h\"\n\n"
        << "extern \"C\" const char sorvi_assets_" << options.name << "_begin[];\n"
        << "extern \"C\" const char sorvi_assets_" << options.name << "_end[];\n\n"
        << "namespace sorvi::config {\n\nnamespace {\n\n"
        << "constexpr std::array<AssetIndexEntry, " << files.size() << "> kIndex = {{\n";
  for (const Packed& file : files) {
    index << "    {" << cpp_literal(file.key) << ", " << blob.size() << "u, "
          << file.compressed.size() << "u, " << file.decoded_size << "u},\n";
    blob += file.compressed;
  }
  index << "}};\n\n}  // namespace\n\n"
        << "const AssetTable& " << options.name << "() {\n"
        << "  static const AssetTable table(\n"
        << "      std::string_view(sorvi_assets_" << options.name << "_begin,\n"
        << "                       static_cast<std::size_t>(sorvi_assets_" << options.name
        << "_end - sorvi_assets_" << options.name << "_begin)),\n"
        << "      kIndex);\n  return table;\n}\n\n}  // namespace sorvi::config\n";

  std::ostringstream assembly;
  const std::string symbol = "sorvi_assets_" + options.name;
  assembly << "// Generated by sorvi_asset_packer; do not edit.\n"
           << "  .section .rodata." << symbol << ",\"a\",@progbits\n"
           << "  .balign 16\n"
           << "  .global " << symbol << "_begin\n"
           << symbol << "_begin:\n"
           << "  .incbin " << cpp_literal(fs::absolute(options.blob).string()) << "\n"
           << "  .global " << symbol << "_end\n"
           << symbol << "_end:\n"
           << "  .byte 0\n"
           << "  .section .note.GNU-stack,\"\",@progbits\n";

  write_file(options.blob, blob);
  write_file(options.index, index.str());
  write_file(options.assembly, assembly.str());
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  const bool use_input = fs::is_regular_file(options.input / "index.html");
  if (!use_input && options.fallback.empty()) die(options.input.string() + " has no index.html");
  const fs::path root = use_input ? options.input : options.fallback;

  Tree tree = collect(root);
  const std::string manifest = manifest_of(options, root, tree.files);
  const bool outputs_exist =
      fs::exists(options.blob) && fs::exists(options.index) && fs::exists(options.assembly);
  if (!outputs_exist || read_if_present(options.manifest) != manifest) {
    write_outputs(options, root, tree.files);
  }
  // Last, so that an interrupted run packs again next time; written even when unchanged,
  // as the build step's own output.
  write_file(options.manifest, manifest);
  if (!options.depfile.empty()) write_depfile(options, root, tree);
  return 0;
}

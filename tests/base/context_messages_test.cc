/*
 * Pins the wording of the context messages that name a failing step, including how paths,
 * addresses and coordinates are written into them. The tests call the returned functions directly,
 * and the last one passes such a function through add_context to see it in a real error.
 */
#include "base/context_messages.h"

#include "base/app_error.h"

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(ContextMessages, EachStepFormsItsTemplate) {
  const Path dir = "/home/ann/Pictures/new";
  const Path python = "/data/ml_python/venv/bin/python";
  struct Case {
    std::string formed;
    std::string expected;
  };
  // Each context function returns a callable that forms the text later, hence the second pair of
  // parentheses. context_create_parent_dir prints the path it is given, whereas
  // context_create_venv_parent prints the interpreter's path after \"parent of\". Coordinates are
  // written without a needless fraction, so 2 gives \"2\" and not \"2.0\".
  const Case cases[] = {
      {context_create_dir(dir)(), "create /home/ann/Pictures/new"},
      {context_create_parent_dir(dir)(), "create /home/ann/Pictures/new"},
      {context_create_file("/d/m.part")(), "create /d/m.part"},
      {context_create_venv_parent(python)(), "create parent of /data/ml_python/venv/bin/python"},
      {context_open_file("/d/a.onnx")(), "open /d/a.onnx"},
      {context_write_file("/d/w.py")(), "write /d/w.py"},
      {context_write_chunk("/d/m.part")(), "write /d/m.part"},
      {context_write_face_preview("/t/face_previews/3.jpg")(), "write /t/face_previews/3.jpg"},
      {context_mkdir("/out/2024")(), "mkdir /out/2024"},
      {context_stat("/d/a.onnx")(), "stat /d/a.onnx"},
      {context_rename_part_file("/d/a.part", "/d/a")(), "rename /d/a.part -> /d/a"},
      {context_http_get("https://h/m.zip")(), "GET https://h/m.zip"},
      {context_read_chunk("https://h/m.zip")(), "read chunk for https://h/m.zip"},
      {context_download("https://h/m.zip")(), "download https://h/m.zip"},
      {context_nominatim_search("Paris, France")(), "Nominatim search \"Paris, France\""},
      {context_nominatim_reverse(48.5, 2)(), "Nominatim GET 48.5,2"},
      {context_spawn_venv("python3")(), "spawn python3 for venv"},
      {context_pip_install(python)(), "pip install with /data/ml_python/venv/bin/python"},
      {context_spawn_face_worker(python)(), "spawn python face worker /data/ml_python/venv/bin/python"},
      {context_run_face_worker(python)(), "run python face worker /data/ml_python/venv/bin/python"},
      {context_spawn_clip_worker(python)(), "spawn python CLIP worker /data/ml_python/venv/bin/python"},
      {context_spawn_clip_embed_query(python)(), "spawn clip embed_query /data/ml_python/venv/bin/python"},
      {context_run_clip_embed_query(python)(), "run clip embed_query /data/ml_python/venv/bin/python"},
      {context_move("/a/x.jpg", "/b/x.jpg")(), "move /a/x.jpg -> /b/x.jpg"},
      {context_render_path("/a/x.jpg")(), "render path for /a/x.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.formed, c.expected);
}

TEST(ContextMessages, CopyFileQuotesBothPathsWhileCopyToDestinationDoesNot) {
  const Path source = "/a/we\\ird \"name\".jpg";
  const Path destination = "/b/x.jpg";
  // The first form puts quotes around both paths and escapes what is inside, so one backslash
  // becomes two and a quote gains a backslash. The second writes the same source unchanged and
  // unquoted.
  EXPECT_EQ(context_copy_file(source, destination)(),
            "copy \"/a/we\\\\ird \\\"name\\\".jpg\" -> \"/b/x.jpg\"");
  EXPECT_EQ(context_copy_to_destination(source.native(), destination)(),
            "copy /a/we\\ird \"name\".jpg -> /b/x.jpg");
}

// A message names a file as the catalogue and every screen do (base/path_text.h): two
// names that differ only in bytes that are not UTF-8 are told apart.
TEST(ContextMessages, BytesOfAPathThatAreNotUtf8AreNamedAsTheCatalogueNamesThem) {
  // The byte 0xff cannot occur in UTF-8 and is shown as the character U+EFFF. One common
  // replacement character for every bad byte would make the two names in the next check equal.
  EXPECT_EQ(context_open_file(Path("/a/\xff.jpg"))(), "open /a/\uefff.jpg");
  EXPECT_NE(context_open_file(Path("/a/\xfe.jpg"))(), context_open_file(Path("/a/\xff.jpg"))());
}

TEST(ContextMessages, PlainTextOfAFailedStepIsTheMessageAlone) {
  Status failed =
      add_context(Status(fail(AppError::from_errno(5))), context_create_dir("/x/y"));
  // The system's message appears in the full text alone, so plain text by itself does not tell why
  // the step failed.
  EXPECT_EQ(failed.error().plain_text(), "create /x/y");
  EXPECT_EQ(failed.error().full_text(), "create /x/y: Input/output error (os error 5)");
}

}  // namespace
}  // namespace sorvi

// The tool runner's command files and option files.
#include "toolrun.h"

#include "arglist.h"
#include "driver_fixture.h"
#include "test_support.h"
#include "llist.h"
#include "osdep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Plain items and option items alternate, so a test can see both which items changed and whether
// the new ones kept their places.
ArgList *sample() {
  ArgList *list = arglist_new(TOOL_VEM);
  arglist_add(list, "file1");
  arglist_add_option(list, "-a");
  arglist_add(list, "file2");
  arglist_add_option(list, "-b");
  arglist_add(list, "file3");
  return list;
}

// Flattens the list to text in list order. A "*" in front marks an item that carries ARG_OPTION,
// so a comparison checks the flag as well as the text.
Strings items(const ArgList *list) {
  Strings out;
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n)) {
    auto *item = static_cast<ArgItem *>(list_node_data(n));
    out.push_back(std::string((item->flags & ARG_OPTION) ? "*" : "") + item->text);
  }
  return out;
}

TEST(OptionFiles, GetWritesTheOptionItems) {
  resetDriver();
  ScratchDir dir;
  ArgList *list = sample();
  write_option_file(list, dir.file("opts").c_str());
  EXPECT_EQ("-a\n-b\n", readFile(dir.file("opts")));
  arglist_free(list);
}

TEST(OptionFiles, SetReplacesTheOptionItems) {
  // sample() has two option items, and the lines of the file take their places in turn. With one
  // line the second place vanishes; with four, "-z" and "w" follow "-y" directly, before file3,
  // and carry no option flag.
  const struct {
    const char *file;
    Strings result;
  } cases[] = {
      {"-x\n-y\n", {"file1", "*-x", "file2", "*-y", "file3"}},
      {"-x\n", {"file1", "*-x", "file2", "file3"}},
      {"", {"file1", "file2", "file3"}},
      {"-x\n-y\n-z\nw\n", {"file1", "*-x", "file2", "*-y", "-z", "w", "file3"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    resetDriver();
    ScratchDir dir;
    writeFile(dir.file("opts"), c.file);
    ArgList *list = sample();
    apply_option_file(list, dir.file("opts").c_str());
    EXPECT_EQ(c.result, items(list));
    arglist_free(list);
  }
  // A list without option items gets the lines in front.
  ScratchDir dir;
  writeFile(dir.file("opts"), "-x\n-y\n");
  ArgList *list = arglist_new(TOOL_VEM);
  arglist_add(list, "file1");
  apply_option_file(list, dir.file("opts").c_str());
  EXPECT_EQ((Strings{"-x", "-y", "file1"}), items(list));
  arglist_free(list);
}

TEST(OptionFiles, MissingFileIsFatal) {
  resetDriver();
  ArgList *list = sample();
  // The death test runs the call in a child process, so the list is still intact here and is freed
  // below.
  EXPECT_EXIT(apply_option_file(list, "/no/such/opts"), testing::ExitedWithCode(1),
              "\\(899\\) can't open option file \"/no/such/opts\" for application \"vem\"");
  arglist_free(list);
}

// Getoption mode runs no tool; a setoption file named "off" skips the tool.
TEST(OptionFiles, ModesThatRunNoTool) {
  resetDriver();
  toolrun.get_mode = true;
  EXPECT_TRUE(app_run(sample()));
  toolrun.get_mode = false;
  toolrun.set_mode = true;
  toolrun.option_file[TOOL_VEM] = "off";
  EXPECT_TRUE(app_run(sample()));
}

// The three calls draw on one counter, hence zv1, zv2 and zv3; an empty extension still leaves the
// dot.
TEST(TemporaryNames, DerivedNamesLieInOnePrivateDirectory) {
  resetDriver();
  const char *a = temp_new_ext("as");
  const char *b = temp_new_ext("");
  const char *cmd = temp_cmd_file("cgkor18");
  std::string dir = std::string(a).substr(0, std::string(a).rfind('/'));
  // Finding the prefix at position 0 means that the path starts with it; the rest of the directory
  // name is left open.
  EXPECT_EQ(0u, dir.rfind("/tmp/zv", 0));
  EXPECT_TRUE(osdep_isDir(dir.c_str()));
  EXPECT_EQ(dir + "/zv1.as", a);
  EXPECT_EQ(dir + "/zv2.", b);
  EXPECT_EQ(dir + "/cgkor18_zv3.cmd", cmd);
  EXPECT_EQ(3u, toolrun.temps.size());
}

}  // namespace

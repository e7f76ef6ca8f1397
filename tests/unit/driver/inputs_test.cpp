// Input classification and the names of the files a build makes.
#include "inputs.h"

#include "driver.h"
#include "driver_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Runs the driver's first steps in a scratch directory holding the inputs.
struct Build {
  ScratchDir dir;
  WorkingDirGuard cwd;  // goes first: back to the old directory, then the scratch one goes
  Build() {
    EXPECT_EQ(0, chdir(dir.path.c_str()));
    writeFile("a.c", "int a;\n");
    writeFile("x.y.c", "int x;\n");
    writeFile("b.s", "\n");
    writeFile("c.as", "\n");
    writeFile("p.vem", "Version 3.2 MORVEN Software Intermediate Code\n");
    writeFile("o.obj", "not an object\n");
    writeFile("h.hex", ":00000001FF\n");
    writeFile("m.xml", "<?xml version=\"1.0\"?>\n<p/>\n");
    makeDirs("out");
    makeDirs("other");
  }
  void settle(Strings words) {
    resetDriver();
    words.insert(words.begin(), {"-Q", "--chip=18F2A64"});
    driverSettle(words);
  }
};

TEST(Inputs, EachKindJoinsItsList) {
  Build b;
  KeepStderr keep;
  b.settle({"a.c", "b.s", "p.vem", "o.obj", "c.as", "h.hex", "m.xml", "missing.c"});
  EXPECT_EQ((Strings{"a.c", "missing.c"}), strings(drv.c_sources));
  EXPECT_EQ((Strings{"a.vem", "p.vem", "missing.vem"}), strings(drv.pcode_files));
  EXPECT_EQ((Strings{"b.s", "c.as"}), strings(drv.asm_sources));
  EXPECT_EQ((Strings{"b.obj", "o.obj", "c.obj"}), strings(drv.link_objects));
  EXPECT_EQ((Strings{"h.hex"}), strings(drv.hex_inputs));
  EXPECT_EQ(b.dir.path + "/m.xml", drv.xml_project);
  EXPECT_EQ(8u, drv.input_count);
}

TEST(Inputs, ObjectNames) {
  Build b;
  KeepStderr keep;
  // gcc-style names, and the object directory.
  b.settle({"--zv8cc", "--objdir=out", "a.c", "b.s"});
  EXPECT_EQ((Strings{"out/a.vem"}), strings(drv.pcode_files));
  EXPECT_EQ((Strings{"out/b.o"}), strings(drv.link_objects));
  // The object base is cut at the last extension (x.y.c gives x.y.vem);
  // the default output name at the first.
  b.settle({"x.y.c"});
  EXPECT_EQ((Strings{"x.y.vem"}), strings(drv.pcode_files));
  EXPECT_STREQ("x.y.", object_file_name("x.y.c", ""));
  EXPECT_STREQ("x.y.pre", object_file_name(object_file_name("x.y.c", ""), "pre"));
  // With -C and an -O name, the object of a single input takes that name;
  // with two inputs the sources name their objects (in the output
  // directory, which is also the object directory).
  b.settle({"-C", "-Oout/prog", "b.s"});
  EXPECT_STREQ("prog.obj", drv.output_name);
  EXPECT_EQ((Strings{"out/prog.obj"}), strings(drv.link_objects));
  b.settle({"-C", "-Oout/prog", "b.s", "c.as"});
  EXPECT_EQ((Strings{"out/b.obj", "out/c.obj"}), strings(drv.link_objects));
}

TEST(Inputs, OutputNames) {
  Build b;
  KeepStderr keep;
  b.settle({"-Oout/prog", "a.c"});
  EXPECT_STREQ("prog.hex", drv.output_name);
  EXPECT_EQ(b.dir.path + "/out", drv.output_dir);
  EXPECT_STREQ("out/prog.map", output_file_name("map"));
  b.settle({"-Oprog.", "a.c"});
  EXPECT_STREQ("prog.", drv.output_name);
  EXPECT_STREQ("prog.hex", output_file_name("hex"));
  b.settle({"-Oout/prog.x.y", "--outdir=out", "a.c"});
  EXPECT_STREQ("prog.hex", drv.output_name);
  EXPECT_STREQ("a.hex", basename_with_ext("dir/a.b.c", "hex"));
  EXPECT_STREQ("dir.d/a.hex", replace_ext("dir.d/a.b", "hex"));
  EXPECT_STREQ("out/other/a.o", output_path("x/a.c", "o", "out", "other"));
  EXPECT_TRUE(is_asm_name("x.sx"));
  EXPECT_FALSE(is_asm_name("x.S"));
  EXPECT_DRIVER_FATAL(b.settle({"-Oout/prog", "-Oother/prog", "a.c"}),
                      "\\(1255\\) conflicting paths for output directory");
  EXPECT_DRIVER_FATAL(b.settle({"-Onowhere/prog", "a.c"}),
                      "\\(1180\\) directory \"nowhere\" does not exist");
}

TEST(Inputs, PrototypeFiles) {
  ScratchDir dir;
  const struct {
    const char *listing, *file;
  } cases[] = {
      {"static int f(int a);\n",
       "/* Prototypes from m.c */\n\n/* extern functions - include these in a header file */\n\n"
       "#if        PROTOTYPES\n#else /* PROTOTYPES */\n#endif /* PROTOTYPES */\n\n"
       "/* static functions - include these in m.c only */\n\n#if        PROTOTYPES\n"
       "static int f(int a);\n#else /* PROTOTYPES */\nstatic int f();\n"
       "#endif /* PROTOTYPES */\n\n"},
      {"static char s(void);\nextern void (*g(int))(char);\nextern int e(int);\n",
       "/* Prototypes from m.c */\n\n/* extern functions - include these in a header file */\n\n"
       "#if        PROTOTYPES\nextern int e(int);\nextern void (*g(int))(char);\n"
       "#else /* PROTOTYPES */\nextern int e();\nextern void (*g(int))();\n"
       "#endif /* PROTOTYPES */\n\n/* static functions - include these in m.c only */\n\n"
       "#if        PROTOTYPES\nstatic char s(void);\n#else /* PROTOTYPES */\nstatic char s();\n"
       "#endif /* PROTOTYPES */\n\n"},
  };
  for (const auto &c : cases) {
    writeFile(dir.file("m.pro"), c.listing);
    write_prototypes(dir.file("m.pro").c_str(), "m");
    EXPECT_EQ(c.file, readFile(dir.file("m.pro")));
  }
  // A file that cannot be read is left alone.
  write_prototypes(dir.file("none.pro").c_str(), "none");
}

}  // namespace

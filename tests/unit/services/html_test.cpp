// The HTML report writer: page framing, tables, bar charts, the frame set
// with its table of contents, and the escaping of outside text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "html.h"
#include "osdep.h"
#include "test_support.h"

namespace {

// These tests drive the page writer through real files in a scratch directory and compare the
// result with the exact expected markup. A page test opens a page with HTML_begin, adds content,
// closes it with HTML_end and only then reads the files back. The writer keeps its open page and
// its CSS class between calls instead of taking them as arguments, so call order matters. TearDown
// clears the class, because it would otherwise carry over into the next test in the same process.
class HtmlPage : public ::testing::Test {
 protected:
  void TearDown() override { HTML_clearClass(); }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  // An ASSERT cannot be used in a function that returns a value, so a missing file is recorded as
  // a failure with its name and the read still goes ahead.
  std::string read(const std::string &name) const {
    EXPECT_TRUE(fileExists(path(name))) << name;
    return readFile(path(name));
  }
  ScratchDir scratch;
  WorkingDirGuard cwd;  // goes first: back to the old directory, then the scratch one goes
  const std::string &dir = scratch.path;
};

// The fixed frame of a page. The optional TITLE and LINK lines go between kHead and kBody, and the
// content between kBody and kEnd.
const char kHead[] = "<HTML>\n<HEAD>\n";
const char kBody[] = "</HEAD>\n<BODY>\n";
const char kEnd[] = "</BODY>\n</HTML>\n";

TEST_F(HtmlPage, TableAndBarChart) {
  // The title is joined from two pieces, and the angle brackets of "<x>.map" must come out as
  // entities. The remaining calls need an open page, hence the ASSERT.
  ASSERT_NE(HTML_begin(path("p.html").c_str(), "Linker information for ", "<x>.map", "s.css"),
            nullptr);
  // With two columns, the five cells fall into rows of a b, c d and e.
  HTML_startTable(2);
  for (const char *cell : {"a", "b", "c", "d", "e"}) HTML_cell("%s", cell);
  HTML_endTable();
  // 80 is the width of the whole bar in percent, while 10 appears as the height of each bar cell.
  HTML_startBar("ram", 80, 10);
  // Shares are printed with six decimals, so 25.5 becomes 25.500000%. The two shares add up to 100
  // and fill the bar.
  HTML_barCell("red", 25.5);
  HTML_barCell("#00ff00", 74.5);
  HTML_endBar();
  HTML_br();
  HTML_end();
  EXPECT_EQ(read("p.html"), std::string(kHead) +
                                "<TITLE>Linker information for &lt;x&gt;.map</TITLE>\n"
                                "<LINK rel=stylesheet href=\"s.css\" type=\"text/css\">\n" +
                                kBody +
                                "<table class=\"\">\n"
                                "<tr><td>a</td><td>b</td></tr>\n"
                                "<tr><td>c</td><td>d</td></tr>\n"
                                "<tr><td>e</td></table>\n"
                                "<table border=\"0\" cellspacing=\"0\" width=\"80%\"\n"
                                "<tr>\n"
                                "<td bgcolor=\"red\" width=\"25.500000%\" height=\"10\"</td>\n"
                                "<td bgcolor=\"#00ff00\" width=\"74.500000%\" height=\"10\"</td>\n"
                                "</tr>\n"
                                "</table>\n"
                                "<br>\n" +
                                kEnd);
}

TEST_F(HtmlPage, NestedTables) {
  // With no title and no style sheet, the TITLE and LINK lines are left out altogether and kBody
  // directly follows kHead.
  HTML_begin(path("n.html").c_str(), nullptr, nullptr, nullptr);
  HTML_setClass("k");
  HTML_startTable(1);
  HTML_cell("x");
  // The inner table opens inside the cell holding x. That works because a cell's closing tag is
  // not written with its text but by whatever comes next in that table.
  HTML_startTable(2);
  // Markup in the format string reaches the page unchanged; only the %d is replaced.
  HTML_cell("<b>%d</b>", 7);
  HTML_endTable();
  // The outer table's column count must be back in force here. With one column, z starts a new
  // row; under the inner table's two columns it would have joined the current one.
  HTML_cell("z");
  HTML_endTable();
  HTML_end();
  EXPECT_EQ(read("n.html"), std::string(kHead) + kBody +
                                "<table class=\"k\">\n<tr><td>x"
                                "<table class=\"k\">\n<tr><td><b>7</b></td></table>\n"
                                "</td></tr>\n<tr><td>z</td></table>\n" +
                                kEnd);
}

TEST_F(HtmlPage, FrameSetWithContents) {
  HTML_begin(path("r.html").c_str(), "T", nullptr, "u.css");
  HTML_setClass("c");
  // From here r.html is only the frame set, and the content goes to main_r.html with its contents
  // list in toc_r.html. Headings down to level 2 get an anchor and an entry.
  HTML_useTOC(2);
  HTML_heading(1, "One");
  HTML_heading(2, "Two & more");
  // Below the chosen level, so it is printed without an anchor and uses up no label number: the
  // next listed heading, Deep, gets 2.
  HTML_heading(3, "Three");
  HTML_useTOC(3);  // only the level changes
  HTML_heading(3, "Deep");
  HTML_printf("%s\n", "text");
  HTML_end();

  // The frame sources are bare file names without the scratch directory, so the three files can be
  // moved together.
  EXPECT_EQ(read("r.html"), std::string(kHead) +
                                "<TITLE>T</TITLE>\n"
                                "<LINK rel=stylesheet href=\"u.css\" type=\"text/css\">\n" +
                                kBody +
                                "<frameset rows=\"15%,85%\">"
                                "<frame name =\"toc\" src=\"toc_r.html\" />"
                                "<frame name =\"main\" src=\"main_r.html\" />"
                                "</frameset></HTML>\n");
  // The title stays with the frame set, but the style sheet link is repeated here because this
  // frame is a document of its own.
  EXPECT_EQ(read("main_r.html"), std::string(kHead) +
                                     "<LINK rel=stylesheet href=\"u.css\" type=\"text/css\">\n" +
                                     kBody +
                                     "<a name=\"0\"><h1 class=\"c\">One</h1>\n"
                                     "<a name=\"1\"><h2 class=\"c\">Two &amp; more</h2>\n"
                                     "<h3 class=\"c\">Three</h3>\n"
                                     "<a name=\"2\"><h3 class=\"c\">Deep</h3>\n"
                                     "text\n" +
                                     kEnd);
  // The first line holds the final label count. Each deeper heading level adds one &nbsp of
  // indent, and the number after # must match the anchor name in main_r.html.
  EXPECT_EQ(read("toc_r.html"),
            "<!-- labelCnt:  3: -->\n"
            "<i>Table of Contents</i><br>\n"
            "  <a class=\"c\" HREF=\"main_r.html#0\"target=\"main\">One</A><br>\n"
            " &nbsp <a class=\"c\" HREF=\"main_r.html#1\"target=\"main\">Two &amp; more</A><br>\n"
            " &nbsp&nbsp <a class=\"c\" HREF=\"main_r.html#2\"target=\"main\">Deep</A><br>\n");
}

TEST_F(HtmlPage, PageWithoutDirectoryUsesCurrentDirectory) {
  // The page name below has no directory part, so its companion files must land in the current
  // directory. The cwd guard undoes this change.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  HTML_begin("plain.html", "T", "", nullptr);
  HTML_useTOC(1);
  // Twelve headings get labels 0 to 11, so the last anchor is 11 while the count is 12. A
  // two-digit count takes one leading blank where a single digit has two, which keeps the line
  // length the same.
  for (int i = 0; i < 12; i++) HTML_heading(1, "h");
  HTML_end();
  std::string toc = read("toc_plain.html");
  EXPECT_EQ(toc.substr(0, toc.find('\n')), "<!-- labelCnt: 12: -->");
  EXPECT_NE(read("main_plain.html").find("<a name=\"11\"><h1 class=\"\">h</h1>\n"),
            std::string::npos);
}

TEST_F(HtmlPage, CommandLineWordsAreEscaped) {
  HTML_begin(path("c.html").c_str(), nullptr, nullptr, nullptr);
  // The command line heading is written at level 2, so a contents depth of 2 is needed for it to
  // be listed.
  HTML_useTOC(2);
  // Writable arrays, since string literals cannot be put into an array of plain char pointers.
  char arg0[] = "cprep", arg1[] = "-DX=<script>alert(1)</script>", arg2[] = "a&b\"c'.c";
  char *argv[] = {arg0, arg1, arg2};
  HTML_commandLine(argv, 3, "CPREP <b>");
  HTML_end();
  std::string page = read("main_c.html");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // Two anchors precede the heading: the fixed name CLA and the numbered label used by the
  // contents list. Both kinds of quote are escaped too, as &quot; and &#39;.
  EXPECT_NE(page.find("<a name=\"CLA\"><a name=\"0\">"
                      "<h2 class=\"\">Command Line Arguments for CPREP &lt;b&gt;</h2>\n"
                      "<code>cprep</code><br>\n"
                      "<code>-DX=&lt;script&gt;alert(1)&lt;/script&gt;</code><br>\n"
                      "<code>a&amp;b&quot;c&#39;.c</code><br>\n"),
            std::string::npos)
      << page;
  EXPECT_NE(read("toc_c.html").find(">Command Line Arguments for CPREP &lt;b&gt;</A>"),
            std::string::npos);
}

TEST_F(HtmlPage, LinkAndImageStrings) {
  // No page is open in this test: these functions return their markup as a string, and only the
  // class setting influences it.
  HTML_setClass("k");
  EXPECT_STREQ(HTML_blankLinkString("a b.html", "<t>"),
               "<a class=\"k\" HREF=\"a b.html\" target=\"_blank\">&lt;t&gt;</A>");
  EXPECT_STREQ(HTML_imageString("/x/y.png"),
               "<img class=\"k\" src=\"file:///x/y.png\" border = \"0\">");
  HTML_clearClass();
  // An unescaped quote in the path would end the src attribute early. A cleared class still leaves
  // an empty class attribute.
  EXPECT_STREQ(HTML_imageTitledString("/x/\"y.png", "t"),
               "<img class=\"\" src=\"file:///x/&quot;y.png\" title=\"t\" border = \"0\">");
  // A link that shows an image: the image markup stays, the texts are escaped.
  EXPECT_STREQ(HTML_blankImageLinkString("a&b.html", "/i.png", "a<b"),
               "<a class=\"\" HREF=\"a&amp;b.html\" target=\"_blank\"><img class=\"\" "
               "src=\"file:///i.png\" title=\"a&lt;b\" border = \"0\"></A>");
  // A null title drops the title attribute instead of writing an empty one.
  EXPECT_STREQ(HTML_blankImageLinkString("p.html", "/i.png", nullptr),
               "<a class=\"\" HREF=\"p.html\" target=\"_blank\"><img class=\"\" "
               "src=\"file:///i.png\" border = \"0\"></A>");
  EXPECT_STREQ(HTML_escape("plain"), "plain");
  // Null gives an empty string, so the result can be printed without a check.
  EXPECT_STREQ(HTML_escape(nullptr), "");
}

TEST_F(HtmlPage, PageThatCannotBeCreatedIsFatal) {
  std::string bad = path("missing/p.html");
  // EXPECT_EXIT runs the call in a child process, so the exit with status 1 does not end the test
  // run. The message is matched as a regular expression against the child's stderr.
  EXPECT_EXIT(HTML_begin(bad.c_str(), nullptr, nullptr, nullptr), ::testing::ExitedWithCode(1),
              "Could not open file " + bad);
}

}  // namespace

// The message catalogue as installed and as built into every program: which
// rows exist, their form, the totals by type and level, the rows the
// support library issues itself, and that the built-in copy and the
// installed file are the same catalogue.
#include "alert.h"
#include "registry.h"
#include "test_support.h"
#include "zvinstdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kStagedCatalogue[] = ZV_STAGE_VERSION_DIR "/kor/dat/en_msgs.txt";
const char kStagedDataDir[] = ZV_STAGE_VERSION_DIR "/kor/dat";

// The row numbers of the catalogue, as ranges.
const char kRowRanges[] =
    "1-4, 100-135, 137-141, 144, 146-153, 155-159, 161-177, 179-234, 236-249, "
    "251-303, 306-340, 343-350, 352-376, 378-384, 387-395, 397-398, 400, 402-410, "
    "412-425, 427-432, 434-456, 459-461, 463-495, 497-516, 520-526, 528-529, "
    "593-596, 599-614, 616, 618-627, 629-671, 673-674, 677-718, 720-724, 726-755, "
    "757-769, 772-774, 776-777, 779-788, 790-830, 832-836, 838-878, 880-884, "
    "891-897, 899-900, 902, 904-908, 913, 915, 917-920, 922-931, 934-942, 944-945, "
    "947-958, 960, 962-976, 978-996, 1000, 1003-1007, 1009-1022, 1024-1026, "
    "1029-1062, 1064, 1081-1082, 1085-1091, 1094-1098, 1104, 1109, 1118-1119, 1121, "
    "1137-1139, 1141-1148, 1150-1166, 1168-1183, 1189, 1194-1198, 1200-1265, "
    "1267-1268, 1270-1272, 1274-1293, 1296, 1298-1397, 1401-1457, 1459-1484, "
    "1486-1522, 2000-2050, 2053-2073";

// Rows the tool chain adds for its own messages lie in this block, each
// program in its own part of it; they are not part of the totals below.
const int kOwnRowsFirst = 3000;
const int kOwnRowsLast = 3279;

const size_t kHeaderLines = 16;
const size_t kMaxLine = 255;

std::set<int> expectedNumbers() {
  std::set<int> numbers;
  std::istringstream in(kRowRanges);
  std::string item;
  while (std::getline(in, item, ',')) {
    int lo = 0, hi = 0;
    if (sscanf(item.c_str(), " %d-%d", &lo, &hi) != 2) hi = lo;
    for (int n = lo; n <= hi; ++n) numbers.insert(n);
  }
  return numbers;
}

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// One row as the messages-file reader splits it: the number, blanks or tabs,
// the type field, exactly one separator, and the text to the end.
struct Row {
  int number = -1;
  std::string type;
  std::string text;
  char firstSeparator = 0;  // the character after the number
  char typeSeparator = 0;   // the character after the type field
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool parseRow(const std::string &line, Row &row) {
  size_t i = 0;
  while (i < line.size() && isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == 0 || i == line.size()) return false;
  row.number = atoi(line.substr(0, i).c_str());
  row.firstSeparator = line[i];
  if (!isBlank(line[i])) return false;
  while (i < line.size() && isBlank(line[i])) ++i;
  size_t t = i;
  while (i < line.size() && !isBlank(line[i])) ++i;
  if (i == t || i == line.size()) return false;
  row.type = line.substr(t, i - t);
  row.typeSeparator = line[i];
  row.text = line.substr(i + 1);
  return !row.text.empty();
}

// 'F', 'E', 'M' or 'W' (with the level) for a type field.
char kindOf(const std::string &type, int &level) {
  char c = type[0];
  if (c == 'F' || c == 'f') return 'F';
  if (c == 'E' || c == 'e') return 'E';
  if (c == 'M' || c == 'm') return 'M';
  if (isdigit(static_cast<unsigned char>(c)) ||
      (c == '-' && type.size() > 1 && isdigit(static_cast<unsigned char>(type[1])))) {
    level = atoi(type.c_str());
    return 'W';
  }
  return '?';
}

class Catalogue : public testing::Test {
 public:
  static void SetUpTestSuite() {
    text = new std::string(readFile(kStagedCatalogue));
    lines = new std::vector<std::string>(splitLines(*text));
    rows = new std::vector<Row>;
    for (size_t i = kHeaderLines; i < lines->size(); ++i) {
      Row row;
      parseRow((*lines)[i], row);
      rows->push_back(row);
    }
  }
  static void TearDownTestSuite() {
    delete rows;
    delete lines;
    delete text;
  }
  static std::string *text;
  static std::vector<std::string> *lines;
  static std::vector<Row> *rows;
};

std::string *Catalogue::text;
std::vector<std::string> *Catalogue::lines;
std::vector<Row> *Catalogue::rows;

// The rows of the listed catalogue, without the tool chain's own block.
std::vector<Row> listedRows() {
  std::vector<Row> listed;
  for (const Row &row : *Catalogue::rows)
    if (row.number < kOwnRowsFirst) listed.push_back(row);
  return listed;
}

TEST_F(Catalogue, IsStagedAsOneTextFile) {
  ASSERT_FALSE(text->empty()) << kStagedCatalogue;
  EXPECT_EQ('\n', text->back());
  EXPECT_EQ(std::string::npos, text->find('\r'));
  EXPECT_EQ(std::string::npos, text->find('\0'));
}

TEST_F(Catalogue, BeginsWithTheHeaderComments) {
  ASSERT_GT(lines->size(), kHeaderLines);
  std::string header;
  for (size_t i = 0; i < kHeaderLines; ++i) {
    EXPECT_EQ('#', (*lines)[i].c_str()[0]) << "line " << i + 1;
    header += (*lines)[i] + "\n";
  }
  EXPECT_NE('#', (*lines)[kHeaderLines].c_str()[0]) << "the rows start after the header";
  const char *const legend[] = {
      "message number",
      "message type",
      "F,f: fatal error",
      "E,e: error",
      "-9 - 8: warning (value indicates level)",
      "M,m: message",
      "message string",
      "errors must be in numeric order",
  };
  for (const char *item : legend) EXPECT_NE(std::string::npos, header.find(item)) << item;
}

TEST_F(Catalogue, LinesFitTheReaderBuffer) {
  for (size_t i = 0; i < lines->size(); ++i)
    EXPECT_LE((*lines)[i].size(), kMaxLine) << "line " << i + 1;
}

TEST_F(Catalogue, EveryLineAfterTheHeaderIsAWellFormedRow) {
  for (size_t i = kHeaderLines; i < lines->size(); ++i) {
    const std::string &line = (*lines)[i];
    Row row;
    ASSERT_TRUE(parseRow(line, row)) << "line " << i + 1 << ": " << line;
    int level = 0;
    char kind = kindOf(row.type, level);
    EXPECT_NE('?', kind) << "line " << i + 1 << ": " << line;
    if (kind == 'W') {
      EXPECT_GE(level, -9) << line;
      EXPECT_LE(level, 9) << line;
    }
    EXPECT_EQ(std::string::npos, row.text.find('\t')) << line;
    if (row.number == 1521) {
      // The one row whose fields are separated by blanks: its text begins
      // with two blanks.
      EXPECT_EQ(' ', row.firstSeparator);
      EXPECT_EQ(' ', row.typeSeparator);
      EXPECT_EQ(0u, row.text.find("  ")) << row.text;
      EXPECT_NE(' ', row.text[2]) << row.text;
    } else {
      // number, one tab, type, one tab, text
      EXPECT_EQ(std::to_string(row.number) + "\t" + row.type + "\t" + row.text, line);
    }
  }
}

TEST_F(Catalogue, HoldsExactlyTheCatalogueNumbers) {
  std::set<int> expected = expectedNumbers();
  std::set<int> present;
  for (const Row &row : *rows)
    EXPECT_TRUE(present.insert(row.number).second) << "row " << row.number << " twice";
  for (int n : expected) EXPECT_TRUE(present.count(n)) << "row " << n << " is missing";
  for (int n : present)
    EXPECT_TRUE(expected.count(n) || (n >= kOwnRowsFirst && n <= kOwnRowsLast))
        << "row " << n << " does not belong";
  EXPECT_EQ(1276u, listedRows().size());
}

TEST_F(Catalogue, RowsAreInAscendingOrder) {
  for (size_t i = 1; i < rows->size(); ++i)
    EXPECT_LT((*rows)[i - 1].number, (*rows)[i].number) << "after row " << (*rows)[i - 1].number;
}

TEST_F(Catalogue, TotalsByType) {
  std::map<char, int> counts;
  for (const Row &row : listedRows()) {
    int level = 0;
    ++counts[kindOf(row.type, level)];
  }
  const struct {
    char kind;
    int count;
  } expected[] = {{'E', 632}, {'F', 269}, {'M', 36}, {'W', 339}, {'?', 0}};
  for (const auto &e : expected) EXPECT_EQ(e.count, counts[e.kind]) << "type " << e.kind;
}

TEST_F(Catalogue, WarningsByLevel) {
  std::map<int, int> counts;
  for (const Row &row : listedRows()) {
    int level = 0;
    if (kindOf(row.type, level) == 'W') ++counts[level];
  }
  // Warnings whose level none of their issuing programs gives are at level
  // 0; that puts two more rows at level 0, and two fewer at level -1,
  // than the distribution the levels were chosen for.
  const std::map<int, int> expected = {
      {-9, 1}, {-5, 3}, {-4, 5}, {-3, 5}, {-2, 10}, {-1, 26}, {0, 203}, {1, 14},
      {2, 16}, {3, 8},  {4, 15}, {5, 7},  {6, 3},   {8, 13},  {9, 10},
  };
  EXPECT_EQ(expected, counts);
}

// Rows that the support library issues itself, and one example of each
// kind, with the types and texts every program relies on.
TEST_F(Catalogue, RowsTheSupportLibraryReliesOn) {
  const struct {
    int number;
    const char *type;
    const char *text;
  } expected[] = {
      {1, "M", "too many errors (%u)"},
      {2, "M", "error/warning (%u) generated but no description available"},
      {3, "M", "malformed error information on line * in file *"},
      {4, "F",
       "ZV8 has encountered an internal error and must quit; contact Vendrel support with details"},
      {140, "E", "can't open %s file \"%s\": %m"},
      {141, "F", "can't open %s file \"%s\": %m"},
      {296, "F", "out of memory"},
      {917, "E", "argument too long"},
      {107, "0", "illegal # directive \"%s\""},
      {111, "1", "redefining preprocessor macro \"%s\" (%s: %d)"},
      {1289, "-9", "line range limit exceeded, possibly affecting ability to debug code"},
      {1470, "-5", "trigraph sequence \"??%c\" replaced"},
      {1501, "0", "assertion failure: %s (%s:%d) "},
      {1502, "E", "assertion failure: %s (%s:%d) "},
      {1503, "F", "assertion failure: %s (%s:%d) "},
  };
  std::map<int, const Row *> byNumber;
  for (const Row &row : *rows) byNumber[row.number] = &row;
  for (const auto &e : expected) {
    ASSERT_TRUE(byNumber.count(e.number)) << e.number;
    EXPECT_EQ(e.type, byNumber[e.number]->type) << e.number;
    EXPECT_EQ(e.text, byNumber[e.number]->text) << e.number;
  }
}

TEST_F(Catalogue, BuiltinCopyIsTheStagedFile) {
  std::string builtin(reinterpret_cast<const char *>(alert_builtinCatalogue),
                      alert_builtinCatalogueSize);
  EXPECT_EQ(*text, builtin);
  EXPECT_EQ(0, alert_builtinCatalogue[alert_builtinCatalogueSize]);
}

// Reading the installed file and reading the built-in copy give the same
// lookup for every number.  The message system takes the file of the
// current directory when no installation holds one, and the built-in copy
// when that is missing too.
class CatalogueLookups : public testing::Test {
 protected:
  void SetUp() override { captureAlerts(); }
  void TearDown() override {
    alert_reset();
    reg_reset();
    zvinstdir_reset();
  }

  // Every lookup 0..10000 after loading the catalogue found from `dir`.
  std::vector<alert_record> lookupsFrom(const std::string &dir, std::string &fileUsed) {
    alert_reset();
    reg_reset();
    zvinstdir_reset();
    captureAlerts();
    EXPECT_EQ(0, chdir(dir.c_str()));
    alert_loadMessages();
    fileUsed = alert_messageFile() ? alert_messageFile() : "";
    std::vector<alert_record> result;
    for (int n = 0; n <= ALERT_MAX_NUMBER; ++n) {
      alert_record *r = alert_lookup(n);
      alert_record copy = *r;
      copy.a_text = strdup(r->a_text ? r->a_text : "");
      result.push_back(copy);
      free(r);
    }
    EXPECT_EQ("", capturedText()) << "nothing is reported while the catalogue is read from " << dir;
    return result;
  }

  ScratchDir empty;
  WorkingDirGuard cwd;  // goes first: back to the old directory, then the scratch one goes
  const std::string &emptyDir = empty.path;
};

TEST_F(CatalogueLookups, InstalledFileAndBuiltinCopyAgree) {
  std::string installedFile, builtinFile;
  std::vector<alert_record> installed = lookupsFrom(kStagedDataDir, installedFile);
  std::vector<alert_record> builtin = lookupsFrom(emptyDir, builtinFile);
  // Make sure each pass read what it is meant to.
  EXPECT_EQ("en_msgs.txt", installedFile);
  EXPECT_NE(std::string::npos, builtinFile.find("/tmp/zv")) << builtinFile;

  ASSERT_EQ(installed.size(), builtin.size());
  int described = 0;
  for (size_t n = 0; n < installed.size(); ++n) {
    const alert_record &a = installed[n], &b = builtin[n];
    EXPECT_EQ(a.a_type, b.a_type) << n;
    EXPECT_EQ(a.a_number, b.a_number) << n;
    EXPECT_EQ(a.a_level, b.a_level) << n;
    EXPECT_STREQ(a.a_text, b.a_text) << n;
    if (a.a_type == ALERT_WARNING && a.a_level == -5) ++described;
  }
  EXPECT_EQ(3, described) << "the lookups see the catalogue's levels";
  EXPECT_EQ(ALERT_FATAL, installed[296].a_type);
  EXPECT_STREQ("out of memory", installed[296].a_text);
  EXPECT_STREQ(
      "  internal error encountered creating DWARF information; contact Vendrel "
      "support with details",
      installed[1521].a_text);
  for (alert_record &r : installed) free(const_cast<char *>(r.a_text));
  for (alert_record &r : builtin) free(const_cast<char *>(r.a_text));
}

}  // namespace

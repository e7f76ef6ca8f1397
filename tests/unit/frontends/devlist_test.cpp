// The readers of the device lists (deviceSupport.xml, the legacy drivers'
// --chipinforaw output, the ZEP driver's --target-help output), the copy
// of the ZEP driver's target options and the layouts of the printed list.
#include "devlist.h"

#include "frame_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A stream that reads `text`.
struct TextStream {
  // The stream reads the member's buffer, not the parameter's, so the text lives as long as the
  // stream; `this->` is needed because the parameter hides the member.
  explicit TextStream(const std::string &text) : text(text) {
    stream = fmemopen(this->text.data(), this->text.size(), "r");
  }
  ~TextStream() { fclose(stream); }
  std::string text;
  FILE *stream;
};

// What `print` writes to a stream.
template <typename Print>
std::string printed(Print print) {
  // open_memstream sets buffer and size reliably only after a flush or close, so the string is
  // built after fclose. The buffer is malloc'd and belongs to the caller, hence the free.
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  print(out);
  fclose(out);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

TEST(DeviceXml, AttributesTwoLevelsBelowTheRootLowerCased) {
  ScratchDir dir;
  // With <a> as the root, <f> and <g> are one level down and their <d> elements two. Each
  // attribute value there counts, so name and alias of one <d> give two entries, in document
  // order. A family without devices is still Read with an empty list, but a root without any
  // family is Unreadable, just like text that is not XML.
  const struct {
    const char *document;
    DeviceXml read;
    DeviceList devices;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<a>\n<f name=\"X\">\n<d name=\"18F2A64\" alias=\"Kor18F1\" />\n"
       "<d name=\"16F84A\" />\n</f>\n<g>\n<d name=\"ZM328\" />\n</g>\n</a>\n",
       DeviceXml::Read,
       {"18f2a64", "kor18f1", "16f84a", "zm328"}},
      // Attributes of the family elements and of deeper elements are not
      // devices.
      {"<?xml version=\"1.0\"?>\n<a>\n<f name=\"X\">\n<d name=\"18F1\">\n<e name=\"no\" />\n</d>\n"
       "</f>\n</a>\n",
       DeviceXml::Read,
       {"18f1"}},
      {"<?xml version=\"1.0\"?>\n<a>\n<f name=\"X\" />\n</a>\n", DeviceXml::Read, {}},
      {"<?xml version=\"1.0\"?>\n<a>\n</a>\n", DeviceXml::Unreadable, {}},
      {"not xml at all\n", DeviceXml::Unreadable, {}},
      {"", DeviceXml::Unreadable, {}},
  };
  for (const auto &c : cases) {
    std::string path = dir.file("deviceSupport.xml");
    writeFile(path, c.document);
    DeviceList devices;
    EXPECT_EQ(c.read, devices_fromXml(path.c_str(), devices)) << c.document;
    EXPECT_EQ(c.devices, devices) << c.document;
  }
  // A file that does not exist is told apart from one that exists but cannot be parsed.
  DeviceList none;
  EXPECT_EQ(DeviceXml::Missing, devices_fromXml(dir.file("absent.xml").c_str(), none));
}

TEST(DriverLists, ChipNamesCutAtTheirLastColon) {
  // Only the last colon cuts: "18F1A32:extra:" keeps its inner colon and becomes "18f1a32:extra".
  // A name without a colon is taken whole, and lines with nothing before the colon, or nothing at
  // all, add no entry.
  TextStream in("18F2A64:\n18F1A32:extra:\n16F84A\n\n:\r\n");
  DeviceList devices;
  devices_fromChipinfo(in.stream, devices);
  EXPECT_EQ((DeviceList{"18f2a64", "18f1a32:extra", "16f84a"}), devices);
}

TEST(DriverLists, ZepNamesBetweenTheMarkerLines) {
  // In the first case zm1 comes too early and zm9999 too late, and zep1 is dropped although it
  // stands between the markers. Spaces, tabs and line ends all separate names, and the empty line
  // does not end the list.
  const struct {
    const char *help;
    DeviceList devices;
  } cases[] = {
      {"Usage\nzm1 before the marker\nKnown MCU names:\n  zep1 ZM328\tzm644\n\n zm1284\n"
       "Linker options\nzm9999\n",
       {"zm328", "zm644", "zm1284"}},
      // Without the closing marker the names run to the end.
      {"Known MCU names:\nzm8\n", {"zm8"}},
      {"no marker\nzm8\nLinker\n", {}},
  };
  for (const auto &c : cases) {
    TextStream in(c.help);
    DeviceList devices;
    devices_fromZepHelp(in.stream, devices);
    EXPECT_EQ(c.devices, devices) << c.help;
  }
}

TEST(ZepTargetOptions, LinesAfterEachHeadingUpToTheAssemblersOnce) {
  // Copying starts after a heading, stops at "Assembler options" and starts again at the second
  // heading. The input's headings are not copied; one fixed heading stands before all the options.
  TextStream in(
      "Intro\nThe following options are target specific:\n  -mmcu=X  pick\n"
      "Assembler options\n  -a  hidden\nThe following options are more:\n  -mb  also\n");
  EXPECT_EQ("\nThe following options are ZEP target specific:\n\n  -mmcu=X  pick\n  -mb  also\n",
            printed([&](FILE *out) { print_zep_target_options(in.stream, out); }));
  // Without a heading in the input, not even the fixed heading is printed.
  TextStream none("Usage: zep-gcc\nAssembler\n");
  EXPECT_EQ("", printed([&](FILE *out) { print_zep_target_options(none.stream, out); }));
}

TEST(DeviceListLayout, OneALineOrFourALine) {
  DeviceList five = {"a", "b", "c", "d", "e"};
  EXPECT_EQ("a\nb\nc\nd\ne\n", printed([&](FILE *out) { print_device_list(out, five, false); }));
  // Names are right-aligned in 20 columns and followed by a space: 19 spaces plus a one-letter
  // name. The fifth name starts a second row.
  std::string col = std::string(19, ' ');
  EXPECT_EQ(col + "a " + col + "b " + col + "c " + col + "d \n" + col + "e \n",
            printed([&](FILE *out) { print_device_list(out, five, true); }));
  // A full last row still gets the closing line end.
  EXPECT_EQ(col + "a " + col + "b " + col + "c " + col + "d \n\n", printed([&](FILE *out) {
              print_device_list(out, {"a", "b", "c", "d"}, true);
            }));
  // An empty list still gets the closing line end.
  EXPECT_EQ("\n", printed([&](FILE *out) { print_device_list(out, {}, true); }));
}

}  // namespace

// The USB descriptor generator: the C source of a whole description line
// for line, the edge cases of the description language, and its errors.
#include "alert.h"
#include "driver_fixture.h"
#include "test_support.h"
#include "usbconfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string joinLines(const std::vector<const char *> &lines) {
  std::string out;
  for (const char *l : lines) out += std::string(l) + "\n";
  return out;
}

// Alerts are collected while a test runs, so that their text, number and order can be compared.
class UsbConfig : public ::testing::Test {
 protected:
  ScratchDir dir;
  KeepStderr keep;

  void SetUp() override {
    resetDriver();
    captureAlerts();
    // A single case below provokes up to seven errors, and the limit is set far above that so that
    // counting errors cannot cut a case short.
    alert_setMaxErrors(1000000);
  }
  void TearDown() override { releaseAlerts(); }

  // The C source written for the description; `ok` receives the result.
  std::string generate(const std::string &description, bool *ok = nullptr) {
    // Both names are the same on each call, so a table of cases overwrites the files of the case
    // before, and the expected messages rely on the name dev.usb. A call that wrote nothing could
    // return an older dev.c; the result flag tells the two apart.
    std::string in = dir.file("dev.usb"), out = dir.file("dev.c");
    writeFile(in, description);
    bool result = usbconfig_write(in.c_str(), out.c_str());
    if (ok) *ok = result;
    return fileExists(out) ? readFile(out) : std::string();
  }
};

// Mixes the spellings the reader accepts: a blank or an equals sign after the keyword, either
// case, hexadecimal and decimal numbers, and a carriage return before one line end. Endpoint 2
// gives neither DIR nor INTERVAL, so the output shows the defaults, out and 0.
const char *kPad =
    "# a key pad with a firmware-update function\n"
    "DEVICE pad\n"
    "USB 2.0\n"
    "VID 0x04D8\n"
    "PID=0x000A\n"
    "MANUFACTURER Acme\n"
    "PRODUCT Pad\n"
    "SERIAL 0001\n"
    "\n"
    "CONFIG Pad\n"
    "  POWER bus,101\n"
    "  INTERFACE Keys\n"
    "    CLASS 3,1,1\n"
    "    ENDPOINT 1\n"
    "      DIR in\n"
    "      TYPE interrupt\n"
    "      PACKETSIZE 8\n"
    "      INTERVAL 10\n"
    "    ENDENDPOINT\n"
    "    ENDPOINT 2\n"
    "      type BULK\n"
    "      PACKETSIZE 0x40\n"
    "    ENDENDPOINT\n"
    "    DFU_FUNCTION\n"
    "      DETACH yes\n"
    "      TOLERANT=yes\n"
    "      TIMEOUT 255\n"
    "      TRANSFER 64\n"
    "      VERSION 1.1\n"
    "    ENDFUNCTION\n"
    "  ENDINTERFACE\n"
    "ENDCONFIG\r\n"
    "ENDDEVICE\n";

// The comparison is exact, down to tabs and trailing blanks, so a change to the layout of the
// generated source has to be made here as well.
TEST_F(UsbConfig, WholeSourceOfADevice) {
  bool ok = false;
  // Two-byte numbers come out low byte first, so VID 0x04D8 gives 0xD8, 0x04. Power is stored in
  // units of 2 mA and rounded up: 101 becomes 51, written 0x33 and shown as 102mA. In the DFU
  // line, 0x0C holds the bit for DETACH and the bit for TOLERANT, and the timeout, transfer size
  // and version follow as two bytes each.
  std::string c = generate(kPad, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(capturedText(), "");
  // The sizes can be checked by hand. The configuration takes 9 bytes, its interface 9, the two
  // endpoints 7 each and the DFU function 9, which is 41. The strings start at 18 + 41 = 59. A
  // string takes 2 bytes and 2 more per character, so with the language ids they add 4 + 10 + 8 +
  // 10 + 10 = 42, and the table has 101. The string count of 5 includes the language ids, and
  // "Pad" is stored once though the product and the configuration both use it.
  std::string expected = joinLines({
      "#ifndef USB_CONST",
      "#define\tUSB_CONST\tconst",
      "#endif",
      "",
      "",
      "#include\t<mvusb.h>",
      "",
      "/* This structure is defined in mvusb.h, here for reference only",
      "",
      "typedef struct",
      "{",
      "\tUSB_CONST unsigned char *\t\t\t\tdevice,",
      "\t\t\t\t\t\t\t* USB_CONST *\tconfigurations,",
      "\t\t\t\t\t\t\t* USB_CONST *\tstrings;",
      "\tUSB_CONST unsigned short*\t\t\t\tconf_sizes;",
      "\tunsigned char\t\t\t\t\t\t\tconf_cnt, string_cnt;",
      "}\tUSB_descriptor_table;",
      "*/",
      "",
      "// USB Device \"pad\"",
      "",
      "static USB_CONST unsigned char pad_data[] = {",
      "\t18, 1,\t\t\t// 18 byte device descriptor ",
      "\t0x00, 0x02,\t\t// USB version",
      "\t0x00,0x00,0x00,\t\t// class,subclass,protocol",
      "\t64,\t\t\t// max packet size",
      "\t0xD8, 0x04,\t\t// Vendor ID: 0x4D8/1240",
      "\t0x0A, 0x00,\t\t// Product ID: 0xA/10",
      "\t0x00, 0x00,\t\t// Product release: 0x0/0",
      "\t1,\t\t\t// manufacturer: \"Acme\"",
      "\t2,\t\t\t// product: \"Pad\"",
      "\t3,\t\t\t// serial: \"0001\"",
      "\t1,\t\t\t// number of configurations",
      "",
      "\t// Configuration 1",
      "",
      "\t\t9, 2,\t\t// 9 byte configuration descriptor ",
      "\t\t0x29, 0x00,\t// total size of conf/interface/endpoint descriptors = 41",
      "\t\t1,\t\t// number of interfaces in this configuration",
      "\t\t1,\t\t// configuration identifier",
      "\t\t2,\t\t// configuration name: \"Pad\"",
      "\t\t0x80,\t\t// attributes: Wakeup=no; bus powered",
      "\t\t0x33,\t\t// power=102mA",
      "",
      "\t\t// Interface 0",
      "\t\t\t9, 4,\t\t// 9 byte interface descriptor ",
      "\t\t\t0,\t\t// interface identifier",
      "\t\t\t0,\t\t// alternate identifier",
      "\t\t\t2,\t\t// number of endpoints",
      "\t\t\t0x03,0x01,0x01,\t// class,subclass,protocol",
      "\t\t\t4,\t\t// interface name: \"Keys\"",
      "\t\t\t// Endpoint 1",
      "\t\t\t\t7, 5,\t\t// 7 byte endpoint descriptor ",
      "\t\t\t\t0x81,\t\t// Endpoint number (in)",
      "\t\t\t\t0x03,\t\t// interrupt",
      "\t\t\t\t0x08, 0x00,\t// Max packet size 8",
      "\t\t\t\t10,\t\t// Latency/polling interval",
      "\t\t\t// Endpoint 2",
      "\t\t\t\t7, 5,\t\t// 7 byte endpoint descriptor ",
      "\t\t\t\t0x02,\t\t// Endpoint number (out)",
      "\t\t\t\t0x02,\t\t// bulk",
      "\t\t\t\t0x40, 0x00,\t// Max packet size 64",
      "\t\t\t\t0,\t\t// Latency/polling interval",
      "",
      "\t\t\t// Function descriptor",
      "\t\t\t\t9, 0x21,\t// length and type",
      "\t\t\t0x0C, 0xFF, 0x00, 0x40, 0x00, 0x01, 0x01, ",
      "",
      "\t// string descriptor 0: language ids",
      "\t4, 3, 9, 4,",
      "\t// string descriptor 1: \"Acme\"",
      "\t10, 3, 65, 0, 99, 0, 109, 0, 101, 0, ",
      "\t// string descriptor 2: \"Pad\"",
      "\t8, 3, 80, 0, 97, 0, 100, 0, ",
      "\t// string descriptor 3: \"0001\"",
      "\t10, 3, 48, 0, 48, 0, 48, 0, 49, 0, ",
      "\t// string descriptor 4: \"Keys\"",
      "\t10, 3, 75, 0, 101, 0, 121, 0, 115, 0, ",
      "",
      "};",
      "// sizeof table above should be 101",
      "",
      "// Access tables for this device",
      "",
      "static USB_CONST unsigned char * USB_CONST\tpad_configurations[] =",
      "{",
      "\tpad_data+18,",
      "};",
      "",
      "static USB_CONST unsigned short pad_conf_sizes[] =",
      "{",
      "\t41,",
      "};",
      "",
      "static USB_CONST unsigned char * USB_CONST\tpad_strings[] =",
      "{",
      "\tpad_data+59,",
      "\tpad_data+63,",
      "\tpad_data+73,",
      "\tpad_data+81,",
      "\tpad_data+91,",
      "};",
      "USB_CONST USB_descriptor_table\tpad_table =",
      "{",
      "\tpad_data,",
      "\tpad_configurations,",
      "\tpad_strings,",
      "\tpad_conf_sizes,\t1, 5,",
      "};",
  });
  EXPECT_EQ(c, expected);
}

// Lines of the source that show one rule each.
struct Case {
  const char *what;
  const char *description;
  std::vector<const char *> lines;  // each must appear in the source
};

// Version 1.10 is split at the point into the bytes 1 and 10, so it is written 0x0A, 0x01. Parts
// left out of a class triple are 0. A block still open when the file ends is closed as though its
// end lines were there, so the endpoint in the last case counts: 9 + 9 + 7 = 25.
TEST_F(UsbConfig, DescriptionRules) {
  // The offsets follow from the descriptor sizes. In the first case the strings begin at 18 + 9 =
  // 27: the language ids end at 31, "P" ends at 35 and "C" starts there. The firmware's own serial
  // takes the next index, 3, and a 0 in the pointer table, so the count is 4. With two
  // configurations each has 9 + 9 = 18 bytes, hence the entries at 18 and 36. Device b has no
  // configuration, so its strings start right at 18.
  const Case cases[] = {
      {"no serial anywhere: the firmware's own, after the last string",
       "DEVICE d\nPRODUCT P\nCONFIG C\nENDCONFIG\nENDDEVICE\n",
       {"\t3,\t\t\t// Custom serial\n", "\td_data+35,\n\t0,\n};\n", "\t1, 4,\n};\n"}},
      {"the serial line outside the device serves it",
       "SERIAL 42\nDEVICE d\nCONFIG C\nENDCONFIG\nENDDEVICE\n",
       {"\t2,\t\t\t// serial: \"42\"\n", "\t// string descriptor 2: \"42\"\n", "\t1, 3,\n};\n"}},
      {"two configurations: values 1 and 2, interfaces 0 and 1 across them",
       "DEVICE d\nCONFIG A\nINTERFACE i\nENDINTERFACE\nENDCONFIG\n"
       "CONFIG B\nINTERFACE j\nENDINTERFACE\nENDCONFIG\nENDDEVICE\n",
       {"\t// Configuration 1\n", "\t// Configuration 2\n", "\t\t// Interface 0\n",
        "\t\t// Interface 1\n", "\t2,\t\t\t// number of configurations\n", "\td_data+18,\n",
        "\td_data+36,\n", "\t18,\n\t18,\n"}},
      {"one text used twice is one string descriptor",
       "DEVICE d\nPRODUCT Same\nCONFIG Same\nENDCONFIG\nENDDEVICE\n",
       {"\t1,\t\t\t// product: \"Same\"\n", "\t\t1,\t\t// configuration name: \"Same\"\n",
        "\t2,\t\t\t// Custom serial\n"}},
      {"texts are compared with case", "DEVICE d\nPRODUCT Same\nCONFIG same\nENDCONFIG\nENDDEVICE\n",
       {"\t\t2,\t\t// configuration name: \"same\"\n"}},
      {"self powered, 100 mA", "DEVICE d\nCONFIG C\nPOWER self,100\nENDCONFIG\nENDDEVICE\n",
       {"\t\t0xC0,\t\t// attributes: Wakeup=no; self powered\n", "\t\t0x32,\t\t// power=100mA\n"}},
      {"bus powered, 101 mA in units of 2",
       "DEVICE d\nCONFIG C\nPOWER BUS,101\nENDCONFIG\nENDDEVICE\n", {"\t\t0x33,\t\t// power="}},
      {"remote wakeup, with a blank or an equals sign",
       "DEVICE d\nCONFIG C\nWAKEUP yes\nENDCONFIG\nCONFIG D\nWAKEUP=YES\nENDCONFIG\nENDDEVICE\n",
       {"\t\t0xA0,\t\t// attributes: Wakeup=yes; bus powered\n"}},
      {"an input interrupt endpoint",
       "DEVICE d\nCONFIG C\nINTERFACE i\nENDPOINT 1\nDIR in\nTYPE interrupt\nENDENDPOINT\n"
       "ENDINTERFACE\nENDCONFIG\nENDDEVICE\n",
       {"\t\t\t\t0x81,\t\t// Endpoint number (in)\n", "\t\t\t\t0x03,\t\t// interrupt\n",
        "descriptors = 25\n"}},
      {"an isochronous endpoint", "DEVICE d\nCONFIG C\nINTERFACE i\nENDPOINT 3\nTYPE iso\n"
       "ENDENDPOINT\nENDINTERFACE\nENDCONFIG\nENDDEVICE\n",
       {"\t\t\t\t0x03,\t\t// Endpoint number (out)\n", "\t\t\t\t0x01,\t\t// isosynchronous\n"}},
      {"versions are two bytes, not decimal digits",
       "DEVICE d\nUSB 1.10\nCONFIG C\nINTERFACE i\nDFU_FUNCTION\nVERSION 2.1\nENDFUNCTION\n"
       "ENDINTERFACE\nENDCONFIG\nENDDEVICE\n",
       {"\t0x0A, 0x01,\t\t// USB version\n", "0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, \n",
        "descriptors = 27\n"}},
      {"the class triple of the device, partly given",
       "DEVICE d\nCLASS 0xFF,2\nENDDEVICE\n", {"\t0xFF,0x02,0x00,\t\t// class,subclass,protocol\n"}},
      {"comments, blank lines and leading white space",
       "; comment\n\n\t \v DEVICE d\n  # another\nPACKETSIZE 8\nENDDEVICE\n",
       {"\t8,\t\t\t// max packet size\n"}},
      {"two devices, each with its own strings and tables",
       "DEVICE a\nPRODUCT A\nENDDEVICE\nDEVICE b\nPRODUCT B\nMANUFACTURER M\nENDDEVICE\n",
       {"// USB Device \"a\"\n", "// USB Device \"b\"\n", "\t2,\t\t\t// Custom serial\n",
        "\t3,\t\t\t// Custom serial\n", "USB_CONST USB_descriptor_table\ta_table =\n",
        "\tb_data+18,\n\tb_data+22,\n\tb_data+26,\n\t0,\n};\n"}},
      {"the end of the file inside a block ends the device",
       "DEVICE d\nPRODUCT P\nCONFIG C\nINTERFACE i\nENDPOINT 1\n",
       {"\t1,\t\t\t// number of configurations\n", "descriptors = 25\n"}},
  };
  for (const Case &c : cases) {
    // Alerts pile up over calls, so without this a message from one case would fail the later ones
    // too.
    capturedAlerts().clear();
    bool ok = false;
    std::string source = generate(c.description, &ok);
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(capturedText(), "") << c.what;
    for (const char *line : c.lines)
      EXPECT_NE(source.find(line), std::string::npos) << c.what << ": " << line << "\n" << source;
  }
}

// Errors name the description's line; the value is kept where it can be,
// and the source is written all the same.
struct ErrorCase {
  // A std::string and not a literal, because the last case builds its 127-character text at run
  // time.
  std::string description;
  std::vector<const char *> messages;  // in order
  // With NULL only the messages are checked.
  const char *line;                    // a line of the source, or NULL
};

// A keyword is known only inside its own block: ENDDEVICE before a device, ENDCONFIG outside a
// configuration and VID after the device are reported as unknown, just like a made-up word such as
// SPEED.
TEST_F(UsbConfig, DescriptionErrors) {
  // A number over its limit is reported and still written: TRANSFER 128 comes out as 0x80, and
  // PACKETSIZE 1025, 0x401, as 0x01, 0x04. A word that cannot be read leaves the default, so
  // "WAKEUP = yes", with blanks around the sign, stays at no. PID 0x12x gives no message: the
  // value read is 0x12. POWER without a current gets the same message as a current of 0. The text
  // limit comes from the length byte: 2 + 2 * 126 = 254 fits, while 127 characters would need 256.
  const ErrorCase cases[] = {
      {"DEVICE d\nCONFIG C\nWAKEUP = yes\nENDCONFIG\nENDDEVICE\n",
       {"dev.usb: 3: (1236) invalid argument to WAKEUP: expected \"yes\" or \"no\""},
       "\t\t0x80,\t\t// attributes: Wakeup=no; bus powered\n"},
      {"DEVICE d\nCONFIG C\nINTERFACE i\nDFU_FUNCTION\nTRANSFER 128\nENDFUNCTION\nENDINTERFACE\n"
       "ENDCONFIG\nENDDEVICE\n",
       {"dev.usb: 5: (1236) invalid argument to TRANSFER: "},
       "0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, \n"},
      {"DEVICE d\nPACKETSIZE 2048\nENDDEVICE\n",
       {"(1236) invalid argument to PACKETSIZE: must be <= 1024"}, "\t2048,\t\t\t// max packet"},
      {"DEVICE d\nCONFIG C\nINTERFACE i\nENDPOINT 0\nPACKETSIZE 1025\nINTERVAL 256\nDIR up\n"
       "TYPE fast\nSPEED 12\nENDENDPOINT\nENDINTERFACE\nENDCONFIG\nENDDEVICE\n",
       {"dev.usb: 4: (1237) endpoint 0 is pre-defined",
        "dev.usb: 5: (1236) invalid argument to PACKETSIZE: must be <= 1024",
        "dev.usb: 6: (1236) invalid argument to INTERVAL: must be <= 255",
        "dev.usb: 7: (1236) invalid argument to DIR: expected \"in\" or \"out\"",
        "dev.usb: 8: (1236) invalid argument to TYPE: ", "dev.usb: 9: (1235) unknown keyword SPEED"},
       "\t\t\t\t0x01, 0x04,\t// Max packet size 1025\n\t\t\t\t256,"},
      {"DEVICE d\nUSB two\nCLASS x\nCONFIG C\nPOWER mains,100\nPOWER self,0\nPOWER self\n"
       "INTERFACE i\nDFU_FUNCTION\nUPLOAD maybe\nVERSION v\nENDFUNCTION\nENDINTERFACE\nENDCONFIG\n"
       "ENDDEVICE\n",
       {"dev.usb: 2: (1236) invalid argument to USB: expected version number",
        "dev.usb: 3: (1236) invalid argument to CLASS: ",
        "dev.usb: 5: (1236) invalid argument to POWER: expected \"bus\" or \"self\"",
        "dev.usb: 6: (1236) invalid argument to POWER: expected current draw in mA > 0",
        "dev.usb: 7: (1236) invalid argument to POWER: expected current draw in mA > 0",
        "dev.usb: 10: (1236) invalid argument to UPLOAD: expected \"yes\" or \"no\"",
        "dev.usb: 11: (1236) invalid argument to VERSION: expected version number"},
       nullptr},
      {"ENDDEVICE\nDEVICE d\nENDCONFIG\nENDDEVICE\nVID 1\n",
       {"dev.usb: 1: (1235) unknown keyword ENDDEVICE", "dev.usb: 3: (1235) unknown keyword ENDCONFIG",
        "dev.usb: 5: (1235) unknown keyword VID"},
       nullptr},
      // A value that every keyword of these needs.
      {"DEVICE d\nVID\nPRODUCT\nCONFIG\nENDCONFIG\nENDDEVICE\n",
       {"dev.usb: 2: (1236) invalid argument to VID: missing value",
        "dev.usb: 3: (1236) invalid argument to PRODUCT: missing value",
        "dev.usb: 4: (1236) invalid argument to CONFIG: missing value"},
       "\t\t0,\t\t// configuration name: \"\"\n"},
      {"DEVICE d\nPID 0x12x\nRELEASE one\nENDDEVICE\n",
       {"dev.usb: 3: (1236) invalid argument to RELEASE: expected number"}, "// Product ID: 0x12/18\n"},
      // The device's name names C objects.
      {"DEVICE 2x;\nENDDEVICE\nDEVICE\nENDDEVICE\n",
       {"dev.usb: 1: (1236) invalid argument to DEVICE: expected a C name",
        "dev.usb: 3: (1236) invalid argument to DEVICE: missing value"},
       nullptr},
      // A string descriptor's length is one byte.
      {std::string("DEVICE d\nPRODUCT ") + std::string(127, 'x') + "\nENDDEVICE\n",
       {"dev.usb: 2: (1236) invalid argument to PRODUCT: text longer than 126 characters"}, nullptr},
  };
  for (const ErrorCase &c : cases) {
    capturedAlerts().clear();
    bool ok = false;
    std::string source = generate(c.description, &ok);
    // Errors in the description leave the result true, unlike the files in the next test that
    // cannot be opened.
    EXPECT_TRUE(ok) << c.description;
    // The count must be exact, so a surplus message fails as well. ASSERT ends the whole test on a
    // mismatch, because the loop below indexes the captured alerts by the number of expected
    // messages.
    ASSERT_EQ(capturedAlerts().size(), c.messages.size()) << c.description << capturedText();
    for (size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_NE(capturedAlerts()[i].find(c.messages[i]), std::string::npos)
          << c.description << capturedAlerts()[i];
    if (c.line) {
      EXPECT_NE(source.find(c.line), std::string::npos) << c.line << "\n" << source;
    }
  }
}

// A line longer than the reader keeps counts once; a description or an
// output that cannot be opened is error 140 and the result is failure.
TEST_F(UsbConfig, LongLinesAndFiles) {
  std::string longLine = "PRODUCT " + std::string(6000, 'y') + "\n";
  generate("DEVICE d\n" + longLine + "XYZ\nENDDEVICE\n");
  // How many messages the long text causes is left open; the unknown keyword must come last. The
  // ASSERT also keeps back() from being called on an empty list.
  ASSERT_GE(capturedAlerts().size(), 2u) << capturedText();
  EXPECT_NE(capturedAlerts().back().find("dev.usb: 3: (1235) unknown keyword XYZ"),
            std::string::npos)
      << capturedText();

  capturedAlerts().clear();
  std::string missing = dir.file("none.usb");
  EXPECT_FALSE(usbconfig_write(missing.c_str(), dir.file("x.c").c_str()));
  EXPECT_NE(capturedText().find("(140) can't open USB file \"" + missing + "\""), std::string::npos)
      << capturedText();
  // A description that cannot be opened must not leave an output file behind.
  EXPECT_FALSE(fileExists(dir.file("x.c")));

  capturedAlerts().clear();
  std::string in = dir.file("ok.usb");
  writeFile(in, "DEVICE d\nENDDEVICE\n");
  // The directory "no/such" does not exist in the scratch directory, so creating the file fails
  // even though the description is good.
  std::string out = dir.file("no/such/dir.c");
  EXPECT_FALSE(usbconfig_write(in.c_str(), out.c_str()));
  EXPECT_NE(capturedText().find("(140) can't open USB output file \"" + out + "\""),
            std::string::npos)
      << capturedText();
}

}  // namespace

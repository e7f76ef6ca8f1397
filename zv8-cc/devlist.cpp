// devlist: installed programs and the lists of supported devices.
#include "devlist.h"

#include "alert.h"
#include "gccopt.h"
#include "osdep.h"
#include "stringcache.h"
#include "uxml2.h"
#include "vector.h"
#include "zvinstdir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The file of the version's bin directory that lists the devices.
const char *const kDeviceSupportFile = "deviceSupport.xml";

bool startsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Changes only the ASCII letters A to Z, so the result does not depend on the locale.
std::string lowered(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A line without its line end.
std::string chomp(const char *line) { return std::string(line, strcspn(line, "\r\n")); }

// Standard error goes into a new temporary file while the object lives, so
// that what the drivers asked for their lists complain about stays out of
// the listing.
class StderrToTempFile {
 public:
  StderrToTempFile() {
    // Text already buffered belongs to the old standard error and has to leave before the
    // descriptor changes.
    fflush(stderr);
    char *path = osdep_tempFile();
    if (!path) return;
    int fd = open(path, O_WRONLY);
    free(path);
    if (fd < 0) return;
    // On any failure up to here saved_ stays -1, standard error is left as it was, and the
    // destructor does nothing.
    saved_ = dup(2);
    if (saved_ >= 0) dup2(fd, 2);
    // Descriptor 2 now refers to the file itself, so this one is no longer needed.
    close(fd);
  }
  ~StderrToTempFile() {
    if (saved_ < 0) return;
    // Complaints still in the buffer go to the temporary file; flushed after the dup2 they would
    // appear in the listing.
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  StderrToTempFile(const StderrToTempFile &) = delete;
  StderrToTempFile &operator=(const StderrToTempFile &) = delete;

 private:
  int saved_ = -1;
};

// Lets an Output close its pipe at the end of its scope; unique_ptr does not call this for a null
// pointer.
struct PopenCloser {
  void operator()(FILE *f) const { osdep_pclose(f); }
};
using Output = std::unique_ptr<FILE, PopenCloser>;

// The output of an installed program run with one option, or null when it
// is not installed or did not end normally.
Output runForOutput(int program, const char *option) {
  const char *path = getDriverPath(program);
  // The cast gives the end mark of the variable argument list a pointer's type and width.
  return Output(path ? osdep_popen(path, option, static_cast<const char *>(nullptr)) : nullptr);
}

const char *existing(const char *path) { return osdep_exists(path) ? path : nullptr; }

}  // namespace

const char *getDriverPath(int program) {
  bool windows = (osdep_hostFlags() & OSDEP_HOST_WINDOWS) != 0;
  const char *plain = windows ? "%s.exe" : "%s";
  const char *debug = windows ? "%sd.exe" : "%sd";
  // Builds directory, "bin" and file name, and gives null when the directory is unknown or the
  // file does not exist.
  auto inBin = [&](int kind, const char *name, const char *form) -> const char * {
    const char *dir = zvinstdir(kind);
    if (!dir) return nullptr;
    return existing(cache_joinPath(cache_joinPath(dir, "bin"), cache_printf(form, name)));
  };
  // The plain name wins over the debug build: "korc" is tried before "korcd", on Windows
  // "korc.exe" before "korcd.exe". The ZEP and kor-as programs are looked up by the plain name
  // only.
  auto korProgram = [&](const char *name) -> const char * {
    if (const char *path = inBin(ZVINSTDIR_KOR, name, plain)) return path;
    return inBin(ZVINSTDIR_KOR, name, debug);
  };
  switch (program) {
    case DRIVER_ZEP:
      return inBin(ZVINSTDIR_ZEP, "zep-gcc", plain);
    case DRIVER_MIDRANGE:
      return korProgram("korc");
    case DRIVER_KOR18:
      return korProgram("korc18");
    case DRIVER_ZV8:
      return korProgram("zv8");
    case DRIVER_KORAS:
      return inBin(ZVINSTDIR_KORAS, "kor-as", plain);
    default:
      return nullptr;
  }
}

DeviceXml devices_fromXml(const char *path, DeviceList &out) {
  if (!osdep_exists(path)) return DeviceXml::Missing;
  FILE *in = fopen(path, "r");
  if (!in) return DeviceXml::Unreadable;
  uxml_element *root = uxml_read(in);
  fclose(in);
  // A root without children counts as unreadable, so that getSupportedDeviceList turns to the
  // drivers instead of accepting an empty file.
  if (!root || vec_size(root->children) == 0) {
    if (root) uxml_freeDocument(root);
    return DeviceXml::Unreadable;
  }
  for (uint32_t i = 0; i < vec_size(root->children); ++i) {
    auto *group = static_cast<uxml_element *>(vec_elementAt(root->children, i));
    for (uint32_t j = 0; j < vec_size(group->children); ++j) {
      auto *entry = static_cast<uxml_element *>(vec_elementAt(group->children, j));
      for (uint32_t k = 0; k < vec_size(entry->attributes); ++k)
        out.push_back(lowered(
            uxml_attrValue(static_cast<uxml_attribute *>(vec_elementAt(entry->attributes, k)))));
    }
  }
  // The names in the list are copies of their own, so the document can go.
  uxml_freeDocument(root);
  return DeviceXml::Read;
}

void devices_fromChipinfo(FILE *in, DeviceList &out) {
  while (const char *line = cache_readLine(in)) {
    std::string text = chomp(line);
    // A line "18F2520:3" gives "18f2520". A line without a colon is taken whole, and one with
    // nothing before its only colon is left out.
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) text.resize(colon);
    if (!text.empty()) out.push_back(lowered(text));
  }
}

void devices_fromZepHelp(FILE *in, DeviceList &out) {
  // Stays false until the heading line has been read; the heading itself adds no names.
  bool names = false;
  while (const char *line = cache_readLine(in)) {
    if (!names) {
      names = startsWith(line, "Known MCU names");
      continue;
    }
    if (startsWith(line, "Linker")) break;
    vector *words = cache_split(line, " \n\r\t");
    for (uint32_t i = 0; i < vec_size(words); ++i) {
      const char *word = static_cast<const char *>(vec_elementAt(words, i));
      if (strcmp(word, "zep1") != 0) out.push_back(lowered(word));
    }
    vec_destroy(words);
  }
}

DeviceList getDeviceListFromDrivers(void) {
  DeviceList devices;
  // Declared before the pipes, so it outlives each of them and covers every driver run until the
  // function returns.
  StderrToTempFile quiet;
  for (int driver : {DRIVER_MIDRANGE, DRIVER_KOR18})
    if (Output out = runForOutput(driver, "--chipinforaw"))
      devices_fromChipinfo(out.get(), devices);
  if (Output out = runForOutput(DRIVER_ZEP, "--target-help"))
    devices_fromZepHelp(out.get(), devices);
  return devices;
}

std::optional<DeviceList> getSupportedDeviceList(void) {
  DeviceList devices;
  const char *bin = zvinstdir(ZVINSTDIR_BIN);
  DeviceXml read =
      bin ? devices_fromXml(cache_joinPath(bin, kDeviceSupportFile), devices) : DeviceXml::Missing;
  // A file that was read is final, even if its elements held no attributes; the drivers are asked
  // only in the other two cases.
  if (read == DeviceXml::Read) return devices;
  alert_plain(read == DeviceXml::Missing
                  ? "::: warning: %s missing. Supported device list may be inaccurate"
                  : "::: warning: %s could not be read. Supported device list may be inaccurate",
              kDeviceSupportFile);
  // The warning comes before this call because standard error is redirected while the drivers run.
  devices = getDeviceListFromDrivers();
  if (devices.empty()) return std::nullopt;
  return devices;
}

void print_device_list(FILE *out, const DeviceList &devices, bool fourPerLine) {
  if (!fourPerLine) {
    for (const std::string &d : devices) fprintf(out, "%s\n", d.c_str());
    return;
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    fprintf(out, "%20s ", devices[i].c_str());
    // Indexes 3, 7, 11 and so on end a line. Six names give a line of four and a line of two,
    // which the newline after the loop ends.
    if (i % 4 == 3) fputc('\n', out);
  }
  fputc('\n', out);
}

// The section lines that switch copying on and off are not copied themselves. The heading waits
// for the first copied line, so output without target options prints nothing, and a second section
// does not repeat it.
void print_zep_target_options(FILE *in, FILE *out) {
  bool copying = false, headed = false;
  while (const char *line = cache_readLine(in)) {
    if (startsWith(line, "The following")) {
      copying = true;
    } else if (startsWith(line, "Assembler")) {
      copying = false;
    } else if (copying) {
      if (!headed) fputs("\nThe following options are ZEP target specific:\n\n", out);
      headed = true;
      fputs(line, out);
    }
  }
}

void print_target_help(void) {
  print_target_options();
  {
    // The block ends the redirection before the device list is fetched, so a warning about the
    // device file is not swallowed.
    StderrToTempFile quiet;
    if (Output out = runForOutput(DRIVER_ZEP, "--target-help"))
      print_zep_target_options(out.get(), stdout);
  }
  printf("Known device names:\n");
  if (std::optional<DeviceList> devices = getSupportedDeviceList())
    print_device_list(stdout, *devices, true);
  gccopt_finish(0);
}

// Without any list nothing is printed, and the status is still 0.
void print_supported_devices(void) {
  if (std::optional<DeviceList> devices = getSupportedDeviceList())
    print_device_list(stdout, *devices, false);
  gccopt_finish(0);
}

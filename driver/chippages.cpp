// chippages: the device lists and the device pages in HTML.
#include "chippages.h"

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "driver.h"
#include "html.h"
#include "interrupts.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "target.h"
#include "vector.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both names are relative, so the list page and the "chips" directory land in the current
// directory. The links in listCell and the paths in chip_page are built from the same kChipsDir,
// which keeps them pointing at the same files.
const char *kListPage = "kor18_chipinfo.html";
const char *kChipsDir = "chips";
constexpr int kCellsPerRow = 5;

// Shared by chip_lists and its two callbacks, because chip_lists hands chipinfo_foreach a null
// argument and the callbacks get no other context. html has to be set before the first walk; while
// it is false, chip_page returns at once.
struct ChipPagesState {
  bool html = false;
  bool dirMade = false;
  int cells = 0;  // cells in the open row of the list page
};
ChipPagesState pages;

// Both walks use this one test, so a device that gets a link also gets a page. A record without a
// make is left out before strcmp could see the null pointer.
bool listed(const chip_info *chip) {
  return chip->c_make && !strcmp(chip->c_make, "VENDREL") && !tgt_chip_hidden(chip);
}

const char *esc(const char *text) { return HTML_escape(text ? text : ""); }

const char *text(const char *t) { return t ? t : ""; }

// The other names of a record after its display name, joined by ",".
std::string aliases(vector *names, const char *shown) {
  std::string out;
  for (uint32_t i = 0; i < vec_size(names); ++i) {
    const char *n = static_cast<const char *>(vec_elementAt(names, i));
    // Drops each name equal to the shown one, wherever it stands, and null entries. With names A,
    // B, C and A shown, the result is "B,C"; a record with one name gives an empty string.
    if (!n || (shown && !strcmp(n, shown))) continue;
    if (!out.empty()) out += ",";
    out += n;
  }
  return out;
}

std::vector<cfg_register *> registers() {
  std::vector<cfg_register *> out;
  // The register cursor lives outside this function and has to be rewound before the loop. Copying
  // the registers into a vector lets chip_page_config pass over them several times without
  // disturbing that cursor.
  cfg_first_register();
  while (cfg_register *r = cfg_next_register()) out.push_back(r);
  return out;
}

std::vector<cfg_setting *> settingsOf(cfg_register *reg) {
  std::vector<cfg_setting *> out;
  vector *v = cfg_register_settings(reg);
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.push_back(static_cast<cfg_setting *>(vec_elementAt(v, i)));
  return out;
}

// Null for a setting without values, so a caller has to test the result before reading it.
cfg_value *firstValue(cfg_setting *s) {
  return vec_size(s->values) ? static_cast<cfg_value *>(vec_elementAt(s->values, 0)) : nullptr;
}

void backToTop() { HTML_printf("<small><a href=\"#top\">Back to top</a></small>\n"); }

// The comment lines of an example: each setting's description and the
// description of its first value.
void exampleComments(const std::vector<cfg_setting *> &settings) {
  for (cfg_setting *s : settings) {
    cfg_value *v = firstValue(s);
    HTML_printf("// %s: %s<br>\n", esc(s->description), esc(v ? v->description : nullptr));
  }
}

void pragmaExamples(cfg_register *reg) {
  std::vector<cfg_setting *> settings = settingsOf(reg);
  HTML_heading(4, "#pragma config <setting>=<named value>");
  HTML_printf("For example:<br>\n<code>\n");
  exampleComments(settings);
  std::string line;
  for (cfg_setting *s : settings) {
    cfg_value *v = firstValue(s);
    if (!line.empty()) line += ", ";
    line += cache_printf("%s = %s", esc(cfg_get_setting_name(s)),
                         esc(v ? cfg_get_value_name(v) : nullptr));
  }
  HTML_printf("#pragma config %s\n</code><br>\n", line.c_str());

  HTML_heading(4, "#pragma config <setting>=<literal constant>");
  HTML_printf("For example:<br>\n<code>\n");
  exampleComments(settings);
  line.clear();
  // The word starts as the register's default, so bits that belong to no setting keep their
  // default value in the last example.
  uint64_t word = reg->defvalue;
  for (cfg_setting *s : settings) {
    cfg_value *v = firstValue(s);
    // Masking keeps a value from spilling into neighbouring fields; a setting without values keeps
    // its default bits. With default 0xFF, mask 0x0C and first value 0x04, the next line gives
    // (0xFF & ~0x0C) | 0x04 = 0xF7.
    uint64_t bits = v ? v->value & s->mask : reg->defvalue & s->mask;
    word = (word & ~s->mask) | bits;
    if (!line.empty()) line += ", ";
    line += cache_printf("%s = 0x%lX", esc(cfg_get_setting_name(s)),
                         static_cast<unsigned long>(cfg_field_value(s, bits)));
  }
  HTML_printf("#pragma config %s\n</code><br>\n", line.c_str());

  // Uses the word gathered by the loop above, so this example sets the register to the same field
  // values as the one before it and has to come after it.
  HTML_heading(4, "#pragma config <register>=<literal constant>");
  HTML_printf("For example:\n<code>\n#pragma config %s = 0x%lX\n</code><br>\n",
              esc(cfg_get_register_name(reg)), static_cast<unsigned long>(word));
}

void settingsTables(const std::vector<cfg_register *> &regs) {
  HTML_heading(3, "#pragma config Settings");
  for (cfg_register *reg : regs) {
    const char *name = text(cfg_get_register_name(reg));
    std::string other = aliases(reg->names, name);
    // The temporary string with the aliases lives until the end of this full expression, so its
    // c_str() is still valid while cache_printf formats the heading.
    std::string heading = cache_printf("Register: %s @ 0x%lX %s", name,
                                       static_cast<unsigned long>(reg->address),
                                       other.empty() ? "" : ("(aliases: " + other + ")").c_str());
    HTML_heading(4, heading.c_str());
    std::vector<cfg_setting *> settings = settingsOf(reg);
    // A register without settings still shows its heading and address, but no empty table.
    if (settings.empty()) continue;
    // A setting and a value each write exactly three cells and nothing here marks the end of a
    // row, so this count has to change together with the cells below.
    HTML_startTable(3);
    for (cfg_setting *s : settings) {
      const char *sname = text(cfg_get_setting_name(s));
      HTML_cell("<b>%s =</b>", esc(sname));
      HTML_cell("<b>%s</b>", esc(s->description));
      HTML_cell("%s", esc(aliases(s->names, sname).c_str()));
      for (uint32_t i = 0; i < vec_size(s->values); ++i) {
        cfg_value *v = static_cast<cfg_value *>(vec_elementAt(s->values, i));
        const char *vname = text(cfg_get_value_name(v));
        HTML_cell("%s", esc(vname));
        HTML_cell("%s", esc(v->description));
        HTML_cell("%s", esc(aliases(v->names, vname).c_str()));
      }
    }
    HTML_endTable();
  }
}

// Opens a row at cell 0 and closes it after the fifth. With 12 devices two rows are closed here
// and the third stays open with two cells, which chip_lists closes after the walk.
void listCell(const chip_info *chip) {
  if (pages.cells == 0) HTML_printf("\n<tr bgcolor=\"white\">");
  HTML_printf("<td><div align=\"center\"><a href=\"%s/%s.html\">%s</a></div></td>", kChipsDir,
              esc(chip_page_name(chip).c_str()), esc(chip->c_name));
  if (++pages.cells == kCellsPerRow) {
    HTML_printf("</tr>");
    pages.cells = 0;
  }
}

}  // namespace

// Serves for the link and for the file, so both agree. The cast to unsigned char is needed because
// isalnum and tolower are undefined for negative values. "KX-12.A" becomes "kx-12_a".
std::string chip_page_name(const chip_info *chip) {
  std::string name = chip->c_name ? chip->c_name : "";
  for (char &c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    c = isalnum(u) || c == '-' || c == '_' ? static_cast<char>(tolower(u)) : '_';
  }
  return name;
}

int chip_list_page(void *arg, chip_info *chip) {
  if (!listed(chip)) return 0;
  if (pages.html) {
    // The directory is made at the first listed device and just once in a run; the later page walk
    // relies on it being there.
    if (!pages.dirMade) {
      if (osdep_mkdirs(kChipsDir) != 0) alert_fatal(msg::directory_does_not_exist, kChipsDir);
      pages.dirMade = true;
    }
    listCell(chip);
  }
  tgt_chipinfo_line(arg, chip);
  return 0;
}

void chip_page_config(const chip_info *chip) {
  std::vector<cfg_register *> regs = registers();
  HTML_heading(3, "#pragma config Usage");
  cfg_register *example = nullptr;
  for (cfg_register *reg : regs)
    if (cfg_setting_count(reg) >= 2) {
      example = reg;
      break;
    }
  if (example)
    pragmaExamples(example);
  else
    HTML_printf("<p>No configuration word of this device has two or more settings.</p>\n");
  for (cfg_register *reg : regs) {
    const char *name = cfg_get_register_name(reg);
    // A register that has settings is covered by the tables; this loop shows those without
    // settings whose name starts with "I".
    if (cfg_setting_count(reg) != 0 || !name || name[0] != 'I') continue;
    HTML_printf("<code>\n// IDLOC @ 0x%lX<br>\n#pragma config %s = 0x%lX\n</code><br>\n",
                static_cast<unsigned long>(reg->address), esc(name),
                static_cast<unsigned long>(reg->defvalue));
  }
  backToTop();
  settingsTables(regs);
}

int chip_page(void *, chip_info *chip) {
  if (!pages.html || !listed(chip)) return 0;
  if (!osdep_isDir(kChipsDir)) alert_fatal(msg::directory_does_not_exist, kChipsDir);
  std::string path = std::string(kChipsDir) + "/" + chip_page_name(chip) + ".html";
  HTML_begin(path.c_str(), cache_printf("%s: ", product_line()),
             cache_printf("%s Support Information", text(chip->c_name)), nullptr);
  HTML_printf("<a name=\"top\"></a>\n");
  HTML_heading(2, cache_printf("%s Support Information", text(chip->c_name)));
  // Configuration data is looked up under the alias when there is one, while the title and the
  // file name of the page keep the device's own name.
  const char *name = chip->c_alias ? chip->c_alias : chip->c_name;
  if (config_has_cfgdata(name)) {
    // Has to come before chip_page_config, which reads whatever configuration data is loaded and
    // takes nothing but the device as its argument.
    cfg_init(config_cfgdata_path(name));
    chip_page_config(chip);
  } else {
    HTML_printf("<p>The installation has no configuration data for this device.</p>\n");
  }
  backToTop();
  tgt_irq_table_page(chip);
  HTML_end();
  return 0;
}

void chip_lists(bool html) {
  print_banner(nullptr);
  pages.html = html;
  if (html) {
    HTML_begin(kListPage, product_line(), " Supported Devices ", nullptr);
    HTML_printf("<table border=\"1\">\n<tbody>\n<tr><th colspan=\"%d\">Devices supported by %s</th>"
                "</tr>",
                kCellsPerRow, esc(product_line()));
  }
  tgt_chipinfo_header();
  chipinfo_foreach(drv.chip_database, nullptr, chip_list_page);
  if (html) {
    if (pages.cells) HTML_printf("</tr>");
    pages.cells = 0;
    HTML_printf("</tbody></table>\n");
    // The HTML functions take no page handle, so the list page has to be ended before the second
    // walk opens a page for each device.
    HTML_end();
    tgt_option_hook_empty();
    chipinfo_foreach(drv.chip_database, nullptr, chip_page);
  }
  fflush(stdout);
}

void chippages_reset(void) { pages = ChipPagesState{}; }

// The interrupt-sources section of a KOR18 device page: how an interrupt
// function names its source, and the table of the device's sources with
// the macros of its device header.
#include "chip.h"
#include "html.h"
#include "intsrc.h"
#include "target.h"

#include <vector>

namespace {

// A null text becomes an empty string before escaping, so a source without a description still
// gives a cell.
const char *esc(const char *text) { return HTML_escape(text ? text : ""); }

}  // namespace

// Gathers the sources in one pass over the interrupt numbers, builds the two code examples from
// them, then walks the numbers again for the table. A chip without source data, or with no number
// that has a source, gets no section, not even the heading.
void tgt_irq_table_page(const chip_info *chip) {
  if (!chip->c_intsrc) return;
  uint32_t top = chip_maxIRQ(chip);
  std::vector<const intsrc *> sources;
  for (uint32_t irq = 0; irq <= top; ++irq)
    if (const intsrc *s = chip_irqSource(chip, irq)) sources.push_back(s);
  if (sources.empty()) return;

  HTML_heading(3, "Interrupt Sources");
  HTML_printf(
      "<p>An interrupt function names the sources it serves in its <code>__interrupt()</code> specifier with "
      "<code>irq()</code>, using the names in the second column below; <code>irq(default)</code> "
      "serves every source that no other function names, and such a function receives the "
      "number of the source that called it, whose macro names are in the third column.</p>\n");
  HTML_printf("For example: <code>__interrupt()</code> specifier usage.<pre>\tvoid "
              "__interrupt(irq(%s)) isr0(void) {\n\t\t// do stuff\n\t}</pre>",
              esc(sources[0]->is_name));
  HTML_printf("For example: macro usage.<pre>\tvoid __interrupt(irq(default)) isr1(unsigned char "
              "irq) {\n\t\tswitch (irq) {\n");
  // Up to three cases come from the sources after the first: two sources give one case, a single
  // source leaves just the default.
  for (size_t i = 1; i < sources.size() && i <= 3; ++i)
    HTML_printf("\t\t\tcase IRQ_%s:\n\t\t\t\t// do %s stuff\n\t\t\t\tbreak;\n",
                esc(sources[i]->is_name),
                esc(sources[i]->is_desc ? sources[i]->is_desc : sources[i]->is_name));
  HTML_printf("\t\t\tdefault:\n\t\t\t\t// do any other stuff\n\t\t\t\tbreak;\n\t\t}\n\t}</pre>");
  HTML_startTable(4);
  HTML_cell("<b>IRQ</b>");
  HTML_cell("<b><code>__irq()</code> Argument</b>");
  HTML_cell("<b>C Device-header Macro</b>");
  HTML_cell("<b>Description</b>");
  // Numbers without a source keep their row, and both branches write four cells to fill the four
  // columns.
  for (uint32_t irq = 0; irq <= top; ++irq) {
    HTML_cell("%u", irq);
    if (const intsrc *s = chip_irqSource(chip, irq)) {
      HTML_cell("%s", esc(s->is_name));
      HTML_cell("IRQ_%s", esc(s->is_name));
      HTML_cell("%s", esc(s->is_desc));
    } else {
      HTML_cell("None");
      HTML_cell("N/A");
      HTML_cell("N/A");
    }
  }
  HTML_endTable();
}

// udfpages: the flow pages of --html.  Each page is one table of linked
// pictures (the images of the installation's data directory); the stage
// pages are shown in frames of the index page.
#include "udfpages.h"

#include "driver.h"
#include "html.h"
#include "inputs.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

#include <cstring>
#include <string>

UdfState udf;

namespace {

// name brings its own leading slash, as in "/linker.png", because the directory is joined to it
// without one.
const char *image(const char *name) {
  const char *dat = reg_instdir(REG_DAT);
  return cache_string((std::string(dat ? dat : "") + name).c_str());
}

// Needs udf.dir to be set. udf_write_pages tests it, and udf_option relies on indexOpen, which is
// set only after that test.
const char *pagePath(const char *name) {
  return cache_string((std::string(udf.dir) + "/" + name).c_str());
}

// A cell with a link to the page that shows the picture.
void linkCell(const char *target, const char *picture, const char *title = nullptr) {
  // The link goes through "%s" so that a percent sign in a file name is not taken for a format.
  HTML_cell("%s", HTML_blankImageLinkString(target, image(picture), title));
}
void emptyCell() { HTML_cell("%s", ""); }

// An empty cell that holds an inline frame.
void frameCell(const char *name, const char *source, int width, int height) {
  emptyCell();
  HTML_printf("<iframe name=\"%s\" src=\"%s\" width=\"%d\" height=\"%d\" frameborder=\"0\" "
              "scrolling=\"auto\">\n",
              name, HTML_escape(source), width, height);
  HTML_printf("</iframe>");
}

// OUT (the output's base name) cut at its first '.', with the extension.
const char *out(const char *extension) { return basename_with_ext(drv.output_name, extension); }

const char *element(vector *v, uint32_t i) { return static_cast<const char *>(vec_elementAt(v, i)); }

// Begins a page and its table. The HTML calls take no page handle, so endPage must close this page
// before another one begins.
void table(const char *page, const char *title, uint32_t columns) {
  HTML_begin(pagePath(page), title, nullptr, "udf_styles.css");
  HTML_startTable(columns);
}
void endPage() {
  HTML_endTable();
  HTML_end();
}

void firstStagePages() {
  // Counts down with an unsigned index: the test comes before the decrement, so index 0 is still
  // handled and an empty list runs no turn. The other loops over sources work the same way.
  for (uint32_t i = vec_size(drv.c_sources); i-- > 0;) {
    const char *source = element(drv.c_sources, i);
    // Pages are named without the source's directories: "src/main.c" gives
    // "main.c_first_stage.html". firstStageFrames builds the same name again, so the two must
    // change together.
    const char *src = osdep_basename(source);
    table(cache_printf("%s_first_stage.html", src), "First stage of compilation for C code", 5);
    linkCell(cache_printf("%s.html", src), "/c_source.png", src);
    linkCell(basename_with_ext(src, "cprep.html"), "/preprocessor.png");
    linkCell(basename_with_ext(src, "pre.html"), "/pre_file.png");
    linkCell(basename_with_ext(src, "parser.html"), "/parser.png");
    linkCell(basename_with_ext(src, "vem.html"), "/vem_file.png");
    endPage();
  }
}

void secondStagePage() {
  table("second_stage_c.html", "Second stage of compilation for C code", 4);
  linkCell(out("cgen.html"), "/code_generator.png");
  linkCell(out("as.html"), "/as_file.png");
  linkCell(out("assem.html"), "/assembler_with_lst.png");
  linkCell(out("obj.dmp.html"), "/obj_file.png");
  endPage();
}

void linkPage() {
  table("link.html", "Link stage of compilation for all code", 2);
  linkCell(out("link.html"), "/linker.png");
  linkCell(out("hex.html"), "/hex_file.png");
  endPage();
}

void assemblyPage() {
  table("assem_stage.html", "Compilation for assembly code", 3);
  // The startup module always has the first three cells; each assembly source then adds three
  // more, one row of the table.
  linkCell("startup.as.html", "/as_source.png", "startup.as");
  linkCell("startup.assem.html", "/assembler.png");
  linkCell("startup.obj.dmp.html", "/obj_file.png");
  for (uint32_t i = vec_size(drv.asm_sources); i-- > 0;) {
    const char *source = element(drv.asm_sources, i);
    linkCell(cache_printf("%s.html", source), "/as_source.png", source);
    linkCell(replace_ext(source, "assem.html"), "/assembler.png");
    linkCell(replace_ext(source, "obj.dmp.html"), "/obj_file.png");
  }
  endPage();
}

// The frames of the first stage of each p-code file (with --pass1, of each
// C source).
void firstStageFrames() {
  vector *files = dopt.pass1 ? drv.c_sources : drv.pcode_files;
  if (vec_size(files) == 0) return;
  table("first_stage_c.html", "First stage of compilation for C code", 1);
  for (uint32_t i = vec_size(files); i-- > 0;) {
    // Puts the extension "c" back to reach the page named by firstStagePages: a p-code file with
    // the stem "main" leads to "main.c_first_stage.html".
    const char *page = cache_printf("%s_first_stage.html", basename_with_ext(element(files, i), "c"));
    frameCell("First stage C", page, 470, 90);
  }
  endPage();
}

void indexPage() {
  HTML_begin(pagePath("index.html"), "Universal Debug Resource", nullptr, "udf_styles.css");
  // Set just for the table that starts next and cleared again, so that the class does not carry
  // over to later elements.
  HTML_setClass("flow_diagram");
  // Eight cells fill three columns: blank, listing, map; first stage, second stage, link; blank,
  // assembly. The blank cells keep the others in their columns when a listing or map was not
  // requested.
  HTML_startTable(3);
  HTML_clearClass();
  emptyCell();
  if (dopt.asmlist)
    linkCell(out("lst.html"), "/lst_file.png");
  else
    emptyCell();
  if (dopt.map_requested)
    linkCell(out("map.html"), "/map_file.png");
  else
    emptyCell();
  frameCell("First stage C", "first_stage_c.html", 500, 180);
  frameCell("Second stage C", "second_stage_c.html", 455, 180);
  frameCell("Link", "link.html", 320, 180);
  emptyCell();
  frameCell("Link", "assem_stage.html", 320, 180);
  // The page is left without its end here; udf_finish writes that, and until then udf_option hands
  // out arguments.
  udf.indexOpen = true;
}

}  // namespace

// A null or empty name becomes "html". Having a directory at all is what makes udf_write_pages do
// its work.
void udf_set_directory(const char *dir) { udf.dir = cache_string(dir && *dir ? dir : "html"); }

void udf_write_pages(void) {
  if (!udf.dir) return;
  // A directory that cannot be made shows as the first page that cannot be
  // written.
  osdep_mkdirs(udf.dir);
  firstStagePages();
  secondStagePage();
  linkPage();
  assemblyPage();
  firstStageFrames();
  // Must come last: the pages before it are begun and ended one by one, while this one stays open.
  indexPage();
}

// name may hold directories of its own, which are made here so that the tool can create its page.
// "lib/x.html" under "html" makes "html/lib" and returns "--UDF=html/lib/x.html".
const char *udf_option(const char *name) {
  if (!udf.indexOpen) return nullptr;
  const char *path = pagePath(name);
  const char *slash = strrchr(path, '/');
  // A slash at the very start is the root, which leaves no directory name to make.
  if (slash && slash != path) osdep_mkdirs(std::string(path, slash).c_str());
  return cache_printf("--UDF=%s", path);
}

void udf_finish(void) {
  if (!udf.indexOpen) return;
  // Cleared first, so a second call does nothing and udf_option returns NULL from here on.
  udf.indexOpen = false;
  HTML_endTable();
  HTML_end();
}

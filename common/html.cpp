// html: the writer of the HTML report pages.
//
// The markup written here is fixed and read by the report viewers as it
// stands (the bar table's start tag without ">", unclosed anchors, the
// frame set without a body end).  Every text a caller hands over is escaped
// before it lands in the page, in element content and in attribute values
// alike, so words from a command line or a file name cannot add markup.
#include "html.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"

namespace {

struct html_table {
  uint32_t columns;  // cells per row
  uint32_t cells;    // cells written in the current row
};

struct html_state {
  FILE *page;            // page stream
  char *pageDir;         // directory of the page path, or NULL
  char *mainFilename;    // page file name; "main_" + it after HTML_useTOC
  FILE *toc;             // contents stream, or NULL
  char *tocName;         // "toc_" + page file name
  int tocLevel;          // headings of this level or higher rank are listed
  int labelCount;        // contents entries written
  char *styleSheet;      // style-sheet reference, or NULL
  char *className;       // class attribute, or NULL for ""
  html_table *curTable;  // innermost open table
  vector *tableStack;    // enclosing tables
  int barHeight;         // height given to the last HTML_startBar
};

html_state html;

char *html_dup(const char *text) {
  if (text == nullptr) return nullptr;
  size_t len = strlen(text);
  char *copy = static_cast<char *>(mem_calloc(len + 1));
  memcpy(copy, text, len);
  return copy;
}

void html_replace(char **slot, const char *text) {
  char *copy = html_dup(text);
  free(*slot);
  *slot = copy;
}

const char *html_class(void) { return HTML_escape(html.className); }

// A file of the page directory (the current directory when the page path
// named none).
char *html_pagePath(const char *name) {
  if (html.pageDir == nullptr) return html_dup(name);
  return str_printf("%s/%s", html.pageDir, name);
}

FILE *html_create(const char *name) {
  char *path = html_pagePath(name);
  FILE *f = fopen(path, "w");
  if (f == nullptr) alert_printf("F", "Could not open file %s", name);
  free(path);
  return f;
}

void html_styleLine(FILE *f) {
  if (html.styleSheet != nullptr)
    fprintf(f, "<LINK rel=stylesheet href=\"%s\" type=\"text/css\">\n",
            HTML_escape(html.styleSheet));
}

// One line of the contents file for a heading.  `text` is escaped already.
void html_contentsEntry(int level, const char *text) {
  fputc(' ', html.toc);
  for (int i = 1; i < level; i++) fputs("&nbsp", html.toc);
  fputc(' ', html.toc);
  const char *ref = cache_printf("%s#%d", html.mainFilename, html.labelCount);
  const char *link = cache_printf("<a class=\"%s\" HREF=\"%s\"%s>%s</A>", html_class(),
                                  HTML_escape(ref), "target=\"main\"", text);
  fprintf(html.toc, "%s<br>\n", link);
  html.labelCount++;
}

// A heading whose text is escaped already.
void html_heading(int level, const char *text) {
  bool listed = html.toc != nullptr && level <= html.tocLevel;
  if (listed) fprintf(html.page, "<a name=\"%d\">", html.labelCount);
  fprintf(html.page, "<h%d class=\"%s\">%s</h%d>\n", level, html_class(), text, level);
  if (listed) html_contentsEntry(level, text);
}

}  // namespace

const char *HTML_escape(const char *text) {
  if (text == nullptr) return cache_string("");
  if (strpbrk(text, "&<>\"'") == nullptr) return cache_string(text);
  std::string out;
  for (const char *p = text; *p != '\0'; p++) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += *p;
        break;
    }
  }
  return cache_string(out.c_str());
}

FILE *HTML_begin(const char *path, const char *title, const char *suffix, const char *styleSheet) {
  FILE *page = fopen(path, "w");
  if (page == nullptr) {
    alert_printf("F", "Could not open file %s", path);
    return nullptr;
  }
  html.page = page;
  free(html.pageDir);
  html.pageDir = osdep_dirname(path);
  html_replace(&html.mainFilename, osdep_basename(path));
  html.toc = nullptr;
  free(html.tocName);
  html.tocName = nullptr;
  html.tocLevel = 0;
  html.labelCount = 0;
  html_replace(&html.styleSheet, styleSheet);

  fputs("<HTML>\n", page);
  fputs("<HEAD>\n", page);
  if (title != nullptr)
    fprintf(page, "<TITLE>%s%s</TITLE>\n", HTML_escape(title), HTML_escape(suffix));
  html_styleLine(page);
  fputs("</HEAD>\n<BODY>\n", page);
  return page;
}

void HTML_useTOC(int level) {
  html.tocLevel = level;
  if (html.toc != nullptr || html.page == nullptr) return;

  char *tocName = str_printf("toc_%s", html.mainFilename);
  FILE *toc = html_create(tocName);
  if (toc == nullptr) {
    free(tocName);
    return;
  }
  html.toc = toc;
  html.tocName = tocName;
  fputs("<!-- labelCnt:000: -->\n", toc);
  fputs("<i>Table of Contents</i><br>\n", toc);

  char *mainName = str_printf("main_%s", html.mainFilename);
  free(html.mainFilename);
  html.mainFilename = mainName;

  fputs("<frameset rows=\"15%,85%\">", html.page);
  fprintf(html.page, "<frame name =\"toc\" src=\"%s\" />", HTML_escape(html.tocName));
  fprintf(html.page, "<frame name =\"main\" src=\"%s\" />", HTML_escape(html.mainFilename));
  fputs("</frameset>", html.page);
  fputs("</HTML>\n", html.page);
  fclose(html.page);

  html.page = html_create(html.mainFilename);
  if (html.page == nullptr) return;
  fputs("<HTML>\n", html.page);
  fputs("<HEAD>\n", html.page);
  html_styleLine(html.page);
  fputs("</HEAD>\n<BODY>\n", html.page);
}

void HTML_end(void) {
  if (html.page == nullptr) return;
  fputs("</BODY>\n</HTML>\n", html.page);
  fclose(html.page);
  html.page = nullptr;
  if (html.toc != nullptr) {
    // The count goes over the "000" of "<!-- labelCnt:000: -->".
    if (fseek(html.toc, 14, SEEK_SET) == 0) fprintf(html.toc, "%3d", html.labelCount);
    fclose(html.toc);
    html.toc = nullptr;
  }
}

void HTML_printf(const char *format, ...) {
  if (html.page == nullptr) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(html.page, format, ap);
  va_end(ap);
}

void HTML_br(void) {
  if (html.page != nullptr) fputs("<br>\n", html.page);
}

void HTML_setClass(const char *name) { html_replace(&html.className, name); }

void HTML_clearClass(void) {
  free(html.className);
  html.className = nullptr;
}

void HTML_anchor(const char *name) {
  if (html.page != nullptr) fprintf(html.page, "<a name=\"%s\">", HTML_escape(name));
}

void HTML_heading(int level, const char *text) {
  if (html.page != nullptr) html_heading(level, HTML_escape(text));
}

void HTML_commandLine(const char *const *argv, int argc, const char *program) {
  if (html.page == nullptr) return;
  fprintf(html.page, "<a name=\"%s\">", "CLA");
  html_heading(2, cache_concat("Command Line Arguments for ", HTML_escape(program)));
  for (int i = 0; i < argc; i++) fprintf(html.page, "<code>%s</code><br>\n", HTML_escape(argv[i]));
}

void HTML_startTable(uint32_t columns) {
  if (html.page == nullptr) return;
  fprintf(html.page, "<table class=\"%s\">\n", html_class());
  if (html.curTable != nullptr) {
    if (html.tableStack == nullptr) html.tableStack = vec_new();
    vec_add(html.tableStack, html.curTable);
  }
  html_table *t = static_cast<html_table *>(mem_calloc(sizeof(html_table)));
  t->columns = columns;
  t->cells = 0;
  html.curTable = t;
}

void HTML_cell(const char *format, ...) {
  if (html.page == nullptr) return;
  html_table *t = html.curTable;
  if (t != nullptr) {
    if (t->cells == t->columns) {
      fputs("</td></tr>\n", html.page);
      fputs("<tr>", html.page);
      t->cells = 0;
    } else if (t->cells > 0) {
      fputs("</td>", html.page);
    } else {
      fputs("<tr>", html.page);
    }
    fputs("<td>", html.page);
    t->cells++;
  }
  va_list ap;
  va_start(ap, format);
  vfprintf(html.page, format, ap);
  va_end(ap);
}

void HTML_endTable(void) {
  if (html.page == nullptr || html.curTable == nullptr) return;
  fputs("</td>", html.page);
  fputs("</table>\n", html.page);
  free(html.curTable);
  html.curTable =
      vec_size(html.tableStack) > 0 ? static_cast<html_table *>(vec_pop(html.tableStack)) : nullptr;
}

void HTML_startBar(const char *name, int widthPercent, int height) {
  if (html.page == nullptr) return;
  fprintf(html.page, "<table border=\"0\" cellspacing=\"0\" width=\"%d%%\"\n", widthPercent);
  fputs("<tr>\n", html.page);
  html.barHeight = height;
}

void HTML_barCell(const char *colour, double widthPercent) {
  if (html.page != nullptr)
    fprintf(html.page, "<td bgcolor=\"%s\" width=\"%f%%\" height=\"%d\"</td>\n",
            HTML_escape(colour), widthPercent, html.barHeight);
}

void HTML_endBar(void) {
  if (html.page == nullptr) return;
  fputs("</tr>\n", html.page);
  fputs("</table>\n", html.page);
}

const char *HTML_blankLinkString(const char *reference, const char *text) {
  return cache_printf("<a class=\"%s\" HREF=\"%s\" target=\"_blank\">%s</A>", html_class(),
                      HTML_escape(reference), HTML_escape(text));
}

const char *HTML_imageString(const char *path) {
  return cache_printf("<img class=\"%s\" src=\"file://%s\" border = \"0\">", html_class(),
                      HTML_escape(path));
}

const char *HTML_imageTitledString(const char *path, const char *title) {
  return cache_printf("<img class=\"%s\" src=\"file://%s\" title=\"%s\" border = \"0\">",
                      html_class(), HTML_escape(path), HTML_escape(title));
}

const char *HTML_blankImageLinkString(const char *reference, const char *image,
                                      const char *title) {
  const char *img = title ? HTML_imageTitledString(image, title) : HTML_imageString(image);
  return cache_printf("<a class=\"%s\" HREF=\"%s\" target=\"_blank\">%s</A>", html_class(),
                      HTML_escape(reference), img);
}

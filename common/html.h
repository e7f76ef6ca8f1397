// html: the writer of the HTML report pages (the --udf= information pages
// and the other reports of the tool chain).
//
// One page at a time per process, held in process-wide state.  A page may be
// split once into a frame set of a table-of-contents file ("toc_" + page
// name) and a main file ("main_" + page name); headings up to the contents
// level then get an anchor and a contents entry.
//
// Texts handed to the writer (titles, headings, anchors, command-line words,
// link and image texts, class names) are HTML-escaped on output, so they
// cannot inject markup.  The formats of HTML_printf and HTML_cell are markup
// and are written as given: pass outside text to them through HTML_escape.
#ifndef ZV_HTML_H
#define ZV_HTML_H

#include <cstdint>
#include <cstdio>

// Creates the page file and writes its head; returns the page stream.  A
// file that cannot be created is the fatal message "Could not open file %s".
// title, suffix and styleSheet may be NULL.
FILE *HTML_begin(const char *path, const char *title, const char *suffix, const char *styleSheet);

// Turns the page into a frame set with a table of contents for headings of
// `level` or higher rank.  A second call only changes the level.
void HTML_useTOC(int level);

// Ends and closes the page; completes and closes the contents file.
void HTML_end(void);

void HTML_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void HTML_br(void);

// The class attribute of tables, headings, links and images ("" when clear).
void HTML_setClass(const char *name);
void HTML_clearClass(void);

void HTML_anchor(const char *name);
void HTML_heading(int level, const char *text);

// The "Command Line Arguments for <program>" section with one line per
// argument.
void HTML_commandLine(const char *const *argv, int argc, const char *program);

// Tables nest; cells fill rows of `columns` cells.
void HTML_startTable(uint32_t columns);
void HTML_cell(const char *format, ...) __attribute__((format(printf, 1, 2)));
void HTML_endTable(void);

// A one-row bar chart: a table `widthPercent` wide whose cells are
// `height` pixels high.  `name` labels the bar for the caller; it is not
// written.
void HTML_startBar(const char *name, int widthPercent, int height);
void HTML_barCell(const char *colour, double widthPercent);
void HTML_endBar(void);

// String-cache texts of a link opening in a new window and of images; they
// write nothing.
const char *HTML_blankLinkString(const char *reference, const char *text);
const char *HTML_imageString(const char *path);
const char *HTML_imageTitledString(const char *path, const char *title);
// A link opening in a new window that shows an image (with a title when
// `title` is not NULL).
const char *HTML_blankImageLinkString(const char *reference, const char *image,
                                      const char *title);

// The string-cache text with "&", "<", ">", the double quote and the
// apostrophe written as character references (NULL gives "").
const char *HTML_escape(const char *text);

#endif

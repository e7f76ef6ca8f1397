// udfpages: the debug HTML pages of a build (--html), the "Universal Debug
// Resource": pictures of the build's flow that link to the report pages the
// tools write when the driver gives them --UDF=.
#ifndef ZV_DRIVER_UDFPAGES_H
#define ZV_DRIVER_UDFPAGES_H

struct UdfState {
  const char *dir = nullptr;  // the HTML directory; NULL without --html
  bool indexOpen = false;     // the index page is open (the tools get --UDF=)
};
extern UdfState udf;

// --html: the pages go to the directory (NULL: "html").
void udf_set_directory(const char *dir);
// Writes the pages of the build and leaves the index page open.
void udf_write_pages(void);
// The --UDF= argument of a tool's page `name` in the HTML directory (its
// directory made), or NULL while the index page is not open.
const char *udf_option(const char *name);
// Ends the index page.
void udf_finish(void);

#endif

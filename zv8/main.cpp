// zv8: the top-level wrapper that starts the legacy driver.
#include "zv8.h"

int main(int argc, char **argv) { return zv8_main(argc, argv); }

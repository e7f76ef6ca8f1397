// korc18: the legacy driver for the KOR18 devices.
#include "korc_main.h"

int main(int argc, char **argv) { korc_main(argc, argv); }

// annolist: the listing annotator of the tool chain.
#include "annolist.h"

int main(int argc, char **argv) { return annolist_run(argc, argv); }

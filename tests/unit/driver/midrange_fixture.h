// Helpers of the mid-range driver's unit tests: a driver settled for a
// chip (an installed one, or one of the made-up chips of madeUpChips()), the
// texts the target hooks produce, and the classes of the memory model.
#ifndef ZV_TEST_MIDRANGE_FIXTURE_H
#define ZV_TEST_MIDRANGE_FIXTURE_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct ArgList;

using Strings = std::vector<std::string>;

// The option and settling steps of korc on the words, for the chip (with
// -Q and an input file); returns the messages they wrote.  A made-up chip
// is read from the data directory of madeUpChips() (--dfp).
std::string settleChip(const std::string &chip, Strings words = {}, bool madeUp = false);
// The same, with the messages on standard error, for a death test.
void settleFatal(const std::string &chip, Strings words = {}, bool madeUp = false);
// The directory (for --dfp) whose data folder holds chips no installed
// device is like: their sections are in midrange_fixture.cpp.
const std::string &madeUpChips();

// The items of an argument list, and of one a hook fills.
Strings items(const ArgList *list);
Strings hookItems(int tool, const std::function<void(ArgList *)> &hook);
// The text a writer of the start-up source writes.
std::string written(const std::function<void(FILE *)> &writer);

// "-A<class>=<free ranges>" of the class of that name in any space, or the
// empty text.
std::string classSpec(const char *name);

bool contains(const Strings &list, const std::string &item);
// The position of the item in the list, or -1.
int indexOf(const Strings &list, const std::string &item);

#endif

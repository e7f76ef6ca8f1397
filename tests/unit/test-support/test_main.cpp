// The main program of every unit-test program.  In a sanitizer build the
// leak check runs here, once the tests have run, rather than at exit: a
// death test ends its child process in the middle of its work on purpose,
// and what that child still holds when it ends is no leak of the code under
// test.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZV_LEAK_CHECK 1
#endif
#endif

#ifdef ZV_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

// Read by the leak checker at start-up: no check at exit (see above).
extern "C" const char *__lsan_default_options() { return "leak_check_at_exit=0"; }
#endif

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
#ifdef ZV_LEAK_CHECK
  if (__lsan_do_recoverable_leak_check() != 0) status = 1;
#endif
  return status;
}

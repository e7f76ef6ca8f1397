// A fixture that captures messages: every line the message system writes is
// kept, and each case gets a source position of its own so that messages
// reported once per position are reported again.
#ifndef ZV_TEST_CAPTURE_H
#define ZV_TEST_CAPTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

class MessageCapture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Moves on to a new source line.
  void nextLine();
  // The captured lines, and how many of them hold the text.
  const std::vector<std::string> &lines() const;
  size_t count(const std::string &text) const;
  // All captured lines joined, for failure output.
  std::string all() const;
  void clear();
};

#endif

/*
 * Collects the lines that the alert module hands to its callback in one static vector, which the
 * query methods search or join. SetUp resets the alert module before it installs the callback, and
 * TearDown takes the callback out again. The store and the line counter are shared by all fixtures
 * of a process.
 */
#include "capture.h"

#include "alert.h"

static std::vector<std::string> captured;
// Never set back, so line numbers go on rising from one test to the next.
static int currentLine = 1;

static void keep_line(const char *line) { captured.emplace_back(line); }

void MessageCapture::SetUp() {
  alert_reset();
  captured.clear();
  alert_setFunc(keep_line);
  alert_setMaxErrors(100000);
  alert_setWarningLevel(-9);
  alert_setLocation("test.c", &currentLine, nullptr, nullptr);
  nextLine();
}

void MessageCapture::TearDown() { alert_setFunc(nullptr); }

void MessageCapture::nextLine() { currentLine++; }

const std::vector<std::string> &MessageCapture::lines() const { return captured; }

size_t MessageCapture::count(const std::string &text) const {
  size_t n = 0;
  for (const std::string &l : captured)
    if (l.find(text) != std::string::npos) n++;
  return n;
}

std::string MessageCapture::all() const {
  std::string s;
  for (const std::string &l : captured) s += l;
  return s;
}

void MessageCapture::clear() { captured.clear(); }

std::string msgno(int number) { return "(" + std::to_string(number) + ")"; }

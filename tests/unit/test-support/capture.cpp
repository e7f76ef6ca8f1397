/*
 * Wraps the shared alert capture as a fixture: set-up registers the address of one process-wide
 * line counter, so raising the counter moves the reported position without registering it again.
 */
#include "capture.h"

#include "alert.h"
#include "test_support.h"

static int currentLine = 1;

void MessageCapture::SetUp() {
  captureEveryAlert(&currentLine);
  nextLine();
}

void MessageCapture::TearDown() { releaseAlerts(); }

void MessageCapture::nextLine() { currentLine++; }

const std::vector<std::string> &MessageCapture::lines() const { return capturedAlerts(); }

size_t MessageCapture::count(const std::string &text) const { return capturedCount(text); }

std::string MessageCapture::all() const { return capturedText(); }

void MessageCapture::clear() { capturedAlerts().clear(); }

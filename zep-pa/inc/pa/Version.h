// The tool's version and the revision and date of its build.
#pragma once

namespace pa {
extern const char *const toolVersion;
extern const char *const buildRevision;
}  // namespace pa

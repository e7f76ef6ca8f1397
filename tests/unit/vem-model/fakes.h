// Stand-ins for the parser modules next to the data model: what the model
// writes through them is recorded here for the tests to look at.
#ifndef VEM_MODEL_FAKES_H
#define VEM_MODEL_FAKES_H

#include <cstdint>
#include <string>
#include <vector>

struct symbol;

// Scope marks ("{" or "}") and pragma texts written through the p-code
// writer, in order.
extern std::vector<std::string> fake_records;
// The type descriptions written after messages.
extern std::vector<std::string> fake_descriptions;

// Attaches an attribute use named `name` (with one string value when
// `text` is given) to a symbol.
void fake_add_attribute(symbol *sy, const char *name, const char *text = nullptr);

void fakes_reset(void);

#endif

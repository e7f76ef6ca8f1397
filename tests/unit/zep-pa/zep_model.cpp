/*
 * Lets tests build a pa::ProgramModel by hand, or run the whole outlining pass on object files.
 * CodeBuilder numbers its symbols and relocations itself and hands their ownership to the model's
 * tables, so the pointers it returns are borrowed.
 */
#include "zep_model.h"

#include "pa/CommandLine.h"
#include "pa/FileManager.h"
#include "pa/PAException.h"
#include "pa/PAPass.h"

namespace zeptest {

pa::Symbol *CodeBuilder::function(uint32_t sec, const std::string &name, uint32_t value,
                                  uint32_t size, bool ignored) {
  auto s = std::make_unique<pa::Symbol>();
  s->identity = {file, obj, 99, nextSymbol++};
  s->name = model.tables.intern(name);
  s->section = sec;
  s->value = value;
  s->size = size;
  s->isFunction = 1;
  s->ignored = ignored;
  return model.tables.addSymbol(std::move(s));
}

pa::Symbol *CodeBuilder::label(uint32_t sec, const std::string &name, uint32_t value) {
  pa::Symbol *s = function(sec, name, value, 0);
  s->isFunction = 0;
  // function() added the symbol while isFunction was still 1, so clearing the flag is not enough
  // and the entry for this place has to go too.
  model.tables.functionsByPlace.erase({file, obj, sec, value});
  return s;
}

pa::Relocation *CodeBuilder::relocation(uint32_t sec, uint32_t off, uint8_t type,
                                        pa::Symbol *symbol, int32_t addend) {
  auto r = std::make_unique<pa::RelaRelocation>(addend);
  r->type = type;
  r->identity = {file, obj, 98, nextReloc++};
  r->place = {file, obj, sec, off};
  r->symbol = symbol;
  // Without a symbol, symbolIdentity keeps its default.
  if (symbol) r->symbolIdentity = symbol->identity;
  return model.tables.addRelocation(std::move(r));
}

pa::Section &CodeBuilder::layOut(uint32_t sec, const std::vector<uint16_t> &words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(w & 0xFF);
    bytes.push_back(w >> 8);
  }
  // The model receives a bare pointer, so it is taken from the stored vector; later additions to
  // the deque do not move it.
  contents.push_back(std::move(bytes));
  const std::vector<uint8_t> &data = contents.back();
  return model.layOutSection(file, obj, sec, data.data(), static_cast<uint32_t>(data.size()));
}

// Only pa::PAException is caught; others pass through to the test.
std::string errorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const pa::PAException &e) {
    return e.what();
  }
  return "";
}

std::vector<std::string> outline(const std::string &dir, const std::vector<std::string> &inputs,
                                 const std::vector<std::string> &archOptions,
                                 std::vector<std::string> *rewritten,
                                 const std::vector<std::vector<std::string>> &removed) {
  // The options are global, so they are put back after the run to keep archOptions from reaching
  // the next test.
  pa::OptionValues saved = pa::options;
  pa::options.archOptions = archOptions;
  pa::WorkList list;
  // removed may be shorter than inputs; the remaining inputs get an empty list.
  for (size_t i = 0; i < inputs.size(); ++i)
    pa::addToWorkList(list, inputs[i],
                      i < removed.size() ? removed[i] : std::vector<std::string>{});
  pa::FileManager files(list, dir + "/out");
  // Callers open the copies after this FileManager has gone out of scope.
  files.setKeep(true);
  std::vector<std::string> changed;
  pa::run_pa_pass(files, changed);
  if (rewritten) *rewritten = changed;
  std::vector<std::string> copies;
  for (const pa::TempFile &t : files.tempFiles()) copies.push_back(t.tempPath);
  pa::options = saved;
  return copies;
}

}  // namespace zeptest

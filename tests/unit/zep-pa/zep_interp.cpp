/*
 * Links relocatable ELF files into one program image and interprets functions from it.
 * Machine::link works in passes: it places the executable sections, gathers the symbols, settles
 * the undefined ones and applies the relocations; Machine::call then runs from a symbol to the
 * matching return. Symbol and relocation addresses count bytes, whereas code, pc and stacked
 * return addresses count 16-bit words, hence the divisions by 2. link has to come before call, and
 * a second link appends to the code already there.
 */
#include "zep_interp.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <stdexcept>

namespace zeptest {

namespace {

// An open object during linking. base holds only executable PROGBITS sections, so a failed lookup
// means that a section was not placed.
struct Placed {
  Elf *elf;
  std::map<size_t, uint32_t> base;  // section index -> byte address
};

uint32_t bits(uint16_t w, uint16_t mask) {  // parallel bit extract
  // The selected bits are packed together from the bottom. With mask 0x020F, 0x2E01 gives 17: the
  // low four bits are 1, and bit 9 lands in bit 4.
  uint32_t out = 0, bit = 0;
  for (int i = 0; i < 16; ++i)
    if (mask & (1u << i)) out |= ((w >> i) & 1u) << bit++;
  return out;
}

// Moves the field's top bit to bit 31 and shifts back arithmetically, so the seven-bit 0x7A
// becomes -6. Bits above the field drop out; width must be 1 to 32.
int32_t signExtend(uint32_t v, int width) {
  return static_cast<int32_t>(v << (32 - width)) >> (32 - width);
}

}  // namespace

void Machine::link(const std::vector<std::string> &paths,
                   const std::map<std::string, uint32_t> &dataSymbols) {
  // libelf requires this call before elf_begin.
  elf_version(EV_CURRENT);
  std::vector<int> fds;
  std::vector<Placed> objects;
  for (const std::string &p : paths) {
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + p);
    fds.push_back(fd);
    Placed o{elf_begin(fd, ELF_C_READ, nullptr), {}};
    for (Elf_Scn *s = elf_nextscn(o.elf, nullptr); s; s = elf_nextscn(o.elf, s)) {
      GElf_Shdr h;
      gelf_getshdr(s, &h);
      if (h.sh_type != SHT_PROGBITS || !(h.sh_flags & SHF_EXECINSTR)) continue;
      // Taken before the words are appended: after eight words, the next section starts at byte
      // 16.
      o.base[elf_ndxscn(s)] = static_cast<uint32_t>(code.size() * 2);
      Elf_Data *d = elf_getdata(s, nullptr);
      auto *b = static_cast<const uint8_t *>(d->d_buf);
      // Words are stored low byte first, and an odd last byte is ignored.
      for (size_t i = 0; i + 1 < d->d_size; i += 2) code.push_back(b[i] | (b[i + 1] << 8));
    }
    objects.push_back(o);
  }
  // Symbols: globals by name, every symbol of an object by index.
  std::vector<std::map<size_t, std::string>> undefined(objects.size());
  // Keyed by symbol index, the number that relocations carry. Undefined names wait until all
  // objects are read, because a later one may define them.
  std::vector<std::map<size_t, uint32_t>> local(objects.size());
  for (size_t k = 0; k < objects.size(); ++k) {
    Elf *e = objects[k].elf;
    for (Elf_Scn *s = elf_nextscn(e, nullptr); s; s = elf_nextscn(e, s)) {
      GElf_Shdr h;
      gelf_getshdr(s, &h);
      if (h.sh_type != SHT_SYMTAB) continue;
      Elf_Data *d = elf_getdata(s, nullptr);
      size_t n = h.sh_size / h.sh_entsize;
      for (size_t i = 1; i < n; ++i) {
        GElf_Sym sym;
        Elf_Data *block = d;
        size_t at = i;
        // entries appended later live in later data blocks
        while (block && at * sizeof(Elf32_Sym) >= block->d_size) {
          // Turns the index into one relative to the next block: after a block of three 16-byte
          // entries, symbol 3 is entry 0.
          at -= block->d_size / sizeof(Elf32_Sym);
          block = elf_getdata(s, block);
        }
        if (!block || !gelf_getsym(block, static_cast<int>(at), &sym)) continue;
        std::string name = elf_strptr(e, h.sh_link, sym.st_name);
        if (sym.st_shndx == SHN_UNDEF) {
          undefined[k][i] = name;
          continue;
        }
        auto b = objects[k].base.find(sym.st_shndx);
        // Symbols in sections that were not placed count as address 0 and are not entered by name.
        uint32_t address = b == objects[k].base.end() ? 0 : b->second + sym.st_value;
        local[k][i] = address;
        if (GELF_ST_BIND(sym.st_info) == STB_GLOBAL && b != objects[k].base.end())
          symbols[name] = address;
      }
    }
  }
  for (size_t k = 0; k < objects.size(); ++k) {
    // A global from the linked code takes precedence over an address in dataSymbols.
    for (auto &[i, name] : undefined[k]) {
      if (symbols.count(name))
        local[k][i] = symbols[name];
      else if (dataSymbols.count(name))
        local[k][i] = dataSymbols.at(name);
      else
        throw std::runtime_error("undefined symbol " + name);
    }
  }
  // Relocations of the code sections.
  for (size_t k = 0; k < objects.size(); ++k) {
    Elf *e = objects[k].elf;
    for (Elf_Scn *s = elf_nextscn(e, nullptr); s; s = elf_nextscn(e, s)) {
      GElf_Shdr h;
      gelf_getshdr(s, &h);
      if (h.sh_type != SHT_RELA) continue;
      auto target = objects[k].base.find(h.sh_info);
      // Relocations for sections that are not in the image have nothing to patch.
      if (target == objects[k].base.end()) continue;
      for (Elf_Data *d = elf_getdata(s, nullptr); d; d = elf_getdata(s, d)) {
        for (size_t i = 0; i < d->d_size / sizeof(Elf32_Rela); ++i) {
          GElf_Rela rel;
          gelf_getrela(d, static_cast<int>(i), &rel);
          uint32_t type = GELF_R_TYPE(rel.r_info);
          // The null symbol has no entry in the map, so operator[] yields 0 for it.
          uint32_t S = local[k][GELF_R_SYM(rel.r_info)];
          uint32_t P = target->second + static_cast<uint32_t>(rel.r_offset);
          uint32_t value = S + static_cast<uint32_t>(rel.r_addend);
          uint16_t &w = code.at(P / 2);
          switch (type) {
            case 0:
              break;
            case 2:
              // Displacements count words from the following instruction. At P = 20 with target
              // 10, (10 - 22) / 2 is -6, kept as 0x7A in bits 3 to 9. The mask also removes the
              // effect of dividing an unsigned value. Type 3 does the same with twelve bits.
              w = (w & ~0x03F8) | ((((value - (P + 2)) / 2) & 0x7F) << 3);
              break;
            case 3:
              w = (w & 0xF000) | (((value - (P + 2)) / 2) & 0xFFF);
              break;
            case 18:
              // The second word of a two-word call or jump holds the absolute word address; the
              // first stays as it is.
              code.at(P / 2 + 1) = static_cast<uint16_t>(value / 2);
              break;
            case 6:
              // The low byte of the value is split into nibbles at bits 0 to 3 and 8 to 11, where
              // call reads k8. For 0x1234 the word gets 0x0304, and type 7 stores the high byte as
              // 0x0102.
              w = (w & 0xF0F0) | ((value & 0xF0) << 4) | (value & 0xF);
              break;
            case 7:
              w = (w & 0xF0F0) | ((value >> 4) & 0xF00) | ((value >> 8) & 0xF);
              break;
            default:
              throw std::runtime_error("relocation type " + std::to_string(type));
          }
        }
      }
    }
  }
  // The ELF handles end before their descriptors close, since libelf may still read through them.
  for (Placed &o : objects) elf_end(o.elf);
  for (int fd : fds) close(fd);
}

bool Machine::call(const std::string &function, std::string &why) {
  auto f = symbols.find(function);
  if (f == symbols.end()) {
    why = "no function " + function;
    return false;
  }
  // Return address of the outermost call. The function's last ret pops it into pc and ends the
  // run, so real code must stay below this word address.
  const uint32_t sentinel = 0xFFFF;
  auto push16 = [&](uint32_t v) {
    // The stack grows downwards and sp points at the next free byte. The low byte goes first, so
    // pop16 meets the high byte first. Running off either end of ram throws from at() instead of
    // returning false.
    ram.at(sp--) = v & 0xFF;
    ram.at(sp--) = (v >> 8) & 0xFF;
  };
  auto pop16 = [&] {
    uint32_t hi = ram.at(++sp);
    uint32_t lo = ram.at(++sp);
    return (hi << 8) | lo;
  };
  push16(sentinel);
  uint32_t pc = f->second / 2;
  // Length in words, for the skips: call and jmp take two, and a skip has to pass both.
  auto size = [&](uint32_t at) {
    uint16_t w = code.at(at);
    return (w & 0xFE0C) == 0x940C ? 2u : 1u;
  };
  // The step limit ends loops that never finish.
  for (int steps = 0; steps < 100000; ++steps) {
    if (pc == sentinel) return true;
    if (pc >= code.size()) {
      why = "pc out of code: " + std::to_string(pc);
      return false;
    }
    uint16_t w = code[pc];
    // Fields are decoded before the opcode is known, and each branch uses those that fit. d4
    // reaches only r16 to r31.
    uint32_t d5 = bits(w, 0x01F0), r5 = bits(w, 0x020F), d4 = 16 + bits(w, 0x00F0);
    uint32_t k8 = bits(w, 0x0F0F);
    uint32_t next = pc + 1;
    if (w == 0x0000) {
    } else if ((w & 0xFC00) == 0x0C00) {  // ADD
      // The sum is kept wider than a byte so that the carry shows: 200 + 100 leaves 44 with carry
      // set.
      uint32_t sum = r[d5] + r[r5];
      r[d5] = static_cast<uint8_t>(sum), carry = sum > 0xFF, zero = r[d5] == 0;
    } else if ((w & 0xFC00) == 0x1800) {  // SUB
      // Carry is worked out first, because the subtraction overwrites one of its operands.
      carry = r[r5] > r[d5], r[d5] = static_cast<uint8_t>(r[d5] - r[r5]), zero = r[d5] == 0;
    } else if ((w & 0xFC00) == 0x2400) {  // EOR
      r[d5] ^= r[r5], zero = r[d5] == 0;
    } else if ((w & 0xFC00) == 0x2C00) {  // MOV
      r[d5] = r[r5];
    } else if ((w & 0xFC00) == 0x1000) {  // CPSE
      if (r[d5] == r[r5]) next += size(next);
    } else if ((w & 0xF000) == 0xE000) {  // LDI
      r[d4] = static_cast<uint8_t>(k8);
    } else if ((w & 0xF000) == 0x5000) {  // SUBI
      carry = k8 > r[d4], r[d4] = static_cast<uint8_t>(r[d4] - k8), zero = r[d4] == 0;
    } else if ((w & 0xFE0F) == 0x9403) {  // INC
      // inc and dec leave the carry alone.
      ++r[d5], zero = r[d5] == 0;
    } else if ((w & 0xFE0F) == 0x940A) {  // DEC
      --r[d5], zero = r[d5] == 0;
    } else if ((w & 0xFE0F) == 0x9406) {  // LSR
      carry = r[d5] & 1, r[d5] >>= 1, zero = r[d5] == 0;
    } else if ((w & 0xFE08) == 0xFC00) {  // SBRC
      if (!((r[d5] >> (w & 7)) & 1)) next += size(next);
    } else if ((w & 0xFE08) == 0xFE00) {  // SBRS
      if ((r[d5] >> (w & 7)) & 1) next += size(next);
    } else if ((w & 0xFC07) == 0xF401) {  // BRNE
      // The offset counts from the next word, so -6 at word 10 leads to word 5.
      if (!zero) next = pc + 1 + signExtend(bits(w, 0x03F8), 7);
    } else if ((w & 0xFC07) == 0xF001) {  // BREQ
      if (zero) next = pc + 1 + signExtend(bits(w, 0x03F8), 7);
    } else if ((w & 0xF000) == 0xC000) {  // RJMP
      next = pc + 1 + signExtend(w & 0xFFF, 12);
    } else if ((w & 0xF000) == 0xD000) {  // RCALL
      push16(pc + 1);
      next = pc + 1 + signExtend(w & 0xFFF, 12);
    } else if ((w & 0xFE0E) == 0x940E) {  // CALL
      // The return address lies past both words of the call; rcall needs only pc + 1.
      push16(pc + 2);
      next = code.at(pc + 1);
    } else if ((w & 0xFE0E) == 0x940C) {  // JMP
      next = code.at(pc + 1);
    } else if (w == 0x9508) {  // RET
      next = pop16();
    } else if ((w & 0xFE0F) == 0x920F) {  // PUSH
      ram.at(sp--) = r[d5];
    } else if ((w & 0xFE0F) == 0x900F) {  // POP
      r[d5] = ram.at(++sp);
    } else {
      why = "unknown instruction " + std::to_string(w) + " at " + std::to_string(pc * 2);
      return false;
    }
    pc = next;
  }
  why = "too many steps";
  return false;
}

}  // namespace zeptest

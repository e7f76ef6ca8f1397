// Interrupts: which requests the enable bits let through and to which
// vector, the context the entry saves and retfie restores, nesting of the
// two priorities, requests raised at a cycle, and the vector table of the
// 18F4X128.
#include "encode.h"

using namespace enc;

namespace {

// Access-bank offsets of the interrupt registers.
constexpr uint8_t INTCON = 0xF2, INTCON3 = 0xF0, INTCON2 = 0xF1, RCON = 0xD0, PIE1 = 0x9D,
                  PIR1 = 0x9E, IPR1 = 0x9F, POSTINC0 = 0xEE;
constexpr uint8_t GIEH = 0x80, GIEL = 0x40;

class Interrupts : public SimFixture {
 protected:
  uint32_t sfr(uint8_t offset) { return sim.s_dev->d_sfrBank | offset; }
  void raise(uint64_t cycle, uint8_t reg, unsigned bit) { sim_raiseAt(sim, cycle, sfr(reg), bit); }
  // Steps until the PC reaches addr (or the run stops).
  bool runTo(uint32_t addr) {
    for (int i = 0; i < 10000; i++) {
      if (sim_step(sim) != SimStop::None) return false;
      if (sim.s_pc == addr) return true;
    }
    return false;
  }
  std::string log(uint32_t from) {
    std::string s;
    for (uint32_t a = from; peek(a) != 0; a++) s += char(peek(a));
    return s;
  }
};

TEST_F(Interrupts, WhichRequestsAreTakenAndWhere) {
  struct Source {
    uint8_t flagReg, flagBit, enableReg, enableBit, prioReg, prioBit;
  };
  const Source INT0{INTCON, 1, INTCON, 4, 0, 0}, TMR0{INTCON, 2, INTCON, 5, INTCON2, 2},
      TMR1{PIR1, 0, PIE1, 0, IPR1, 0}, INT1{INTCON3, 0, INTCON3, 3, INTCON3, 6};
  struct Case {
    const char *name;
    bool ipen;
    uint8_t intcon;  // GIEH/GIE and GIEL/PEIE
    Source src;
    bool lowPriority;
    bool enabled;
    uint32_t vector;  // 0: not taken
  } cases[] = {
      {"GIE lets INT0 through", false, GIEH, INT0, false, true, 0x08},
      {"nothing without GIE", false, GIEL, INT0, false, true, 0},
      {"nothing without the enable bit", false, GIEH | GIEL, INT0, false, false, 0},
      {"a peripheral source needs PEIE", false, GIEH, TMR1, false, true, 0},
      {"a peripheral source with PEIE", false, GIEH | GIEL, TMR1, false, true, 0x08},
      {"priority bits count only with IPEN", false, GIEH | GIEL, TMR1, true, true, 0x08},
      {"INT0 is always high priority", true, GIEH, INT0, false, true, 0x08},
      {"high priority needs GIEH", true, GIEH, TMR0, false, true, 0x08},
      {"high priority without GIEH", true, GIEL, TMR0, false, true, 0},
      {"low priority needs GIEL", true, GIEH, TMR0, true, true, 0},
      {"low priority needs GIEH too", true, GIEL, TMR0, true, true, 0},
      {"low priority vector", true, GIEH | GIEL, TMR0, true, true, 0x18},
      {"low-priority peripheral", true, GIEH | GIEL, TMR1, true, true, 0x18},
      {"INT1 low priority", true, GIEH | GIEL, INT1, true, true, 0x18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start("18F2A64", Code() << bra(-1));
    poke(sfr(RCON), c.ipen ? 0x80 : 0);
    poke(sfr(c.src.flagReg), uint8_t(peek(sfr(c.src.flagReg)) | 1 << c.src.flagBit));
    if (c.enabled)
      poke(sfr(c.src.enableReg), uint8_t(peek(sfr(c.src.enableReg)) | 1 << c.src.enableBit));
    if (c.lowPriority)
      poke(sfr(c.src.prioReg), uint8_t(peek(sfr(c.src.prioReg)) & ~(1 << c.src.prioBit)));
    poke(sfr(INTCON), uint8_t((peek(sfr(INTCON)) & 0x3F) | c.intcon));
    SimStop stop = sim_step(sim);
    if (!c.vector) {
      EXPECT_EQ(stop, SimStop::SelfLoop);
      continue;
    }
    EXPECT_EQ(stop, SimStop::None);
    EXPECT_EQ(sim.s_pc, c.vector);
    EXPECT_EQ(sim.s_cycles, 2u);
    EXPECT_EQ(peek("STKPTR"), 1);
    EXPECT_EQ(peek("TOSL"), 0x00) << "returns to the interrupted instruction";
    // The entry turns off the enable of its own level only.
    uint8_t cleared = c.vector == 0x18 ? GIEL : GIEH;
    EXPECT_EQ(peek(sfr(INTCON)) & (GIEH | GIEL), c.intcon & ~cleared);
  }
}

// main waits in an endless loop; INT0 is raised at cycle 20; the handler
// changes W, STATUS and BSR and returns with retfie fast.
TEST_F(Interrupts, RaisedAtACycleAndContextRestored) {
  Code c;
  c << goto_(0x40);
  c << NOP << NOP << lit(MOVLW, 0x77) << fa(MOVWF, 0x30) << lit(ADDLW, 0x89) << lit(MOVLB, 9)
    << fba(BCF, INTCON, 1) << retfie(true);
  device("18F2A64");
  load(c);
  sim_loadWords(
      sim, 0x40,
      {lit(MOVLW, 0x11), lit(MOVLB, 3), fba(BSF, INTCON, 4), fba(BSF, INTCON, 7), bra(-1)});
  poke("STATUS", 0);
  sim_raiseAt(sim, 20, sfr(INTCON), 1);
  ASSERT_TRUE(runTo(0x08));
  EXPECT_EQ(sim.s_cycles, 22u) << "taken at the first instruction from cycle 20";
  EXPECT_EQ(peek("TOSL"), 0x48);
  EXPECT_EQ(peek(sfr(INTCON)) & GIEH, 0);
  EXPECT_EQ(run(), SimStop::SelfLoop);
  EXPECT_EQ(sim.s_stopPc, 0x48u);
  EXPECT_EQ(peek(0x30), 0x77);
  EXPECT_EQ(w(), 0x11);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(peek("BSR"), 3);
  EXPECT_EQ(peek(sfr(INTCON)), GIEH | 0x10) << "GIE back on, INT0IF cleared";
  EXPECT_EQ(peek("STKPTR"), 0);
}

TEST_F(Interrupts, ARequestWhileDisabledEndsTheWait) {
  start("18F2A64", Code() << bra(-1));
  poke(sfr(INTCON), 0x10);  // INT0IE without GIE
  sim_raiseAt(sim, 20, sfr(INTCON), 1);
  EXPECT_EQ(run(), SimStop::SelfLoop);
  EXPECT_EQ(sim.s_cycles, 22u);
  EXPECT_EQ(peek(sfr(INTCON)), 0x12);
}

// Both priorities: each handler logs its entry (upper case) and exit
// (lower case) through FSR0; the low handler spends a while in a loop.
TEST_F(Interrupts, TwoPrioritiesNest) {
  struct Case {
    const char *name;
    uint64_t lowAt, highAt;
    const char *log;
  } cases[] = {
      {"high interrupts low", 30, 50, "LHhl"},
      {"low waits for high", 50, 30, "HhLl"},
      {"both at once: high first", 30, 30, "HhLl"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Code c;
    c << goto_(0x40) << NOP << NOP;
    // 0x08: high-priority handler
    c << lit(MOVLW, 'H') << fa(MOVWF, POSTINC0) << fba(BCF, INTCON, 1) << lit(MOVLW, 'h')
      << fa(MOVWF, POSTINC0) << retfie(true) << NOP << NOP;
    // 0x18: low-priority handler
    c << lit(MOVLW, 'L') << fa(MOVWF, POSTINC0) << lit(MOVLW, 20) << fa(MOVWF, 0x31)
      << fda(DECFSZ, 0x31) << bra(-2) << lit(MOVLW, 'l') << fa(MOVWF, POSTINC0) << fba(BCF, PIR1, 0)
      << retfie(false);
    ASSERT_LE(c.here(), 0x40u);
    device("18F2A64");
    load(c);
    Code main;
    main << lfsr(0, 0x100) << fba(BSF, RCON, 7) << fba(BSF, PIE1, 0) << fba(BCF, IPR1, 0)
         << fba(BSF, INTCON, 4) << fba(BSF, INTCON, 6) << fba(BSF, INTCON, 7) << bra(-1);
    sim_loadWords(sim, 0x40, main.words);
    for (uint32_t a = 0x100; a < 0x108; a++) poke(a, 0);
    raise(k.lowAt, PIR1, 0);
    raise(k.highAt, INTCON, 1);
    EXPECT_EQ(run(), SimStop::SelfLoop);
    EXPECT_EQ(log(0x100), k.log);
    EXPECT_EQ(peek(sfr(INTCON)) & (GIEH | GIEL), GIEH | GIEL);
    EXPECT_EQ(peek("STKPTR"), 0);
  }
}

// A low-priority handler interrupted by a high-priority one, both ending
// with retfie fast.  The classic devices have one shadow set, which the
// high entry overwrites; the device with a vector table has one per level.
TEST_F(Interrupts, ShadowRegistersPerLevel) {
  struct Case {
    const char *chip;
    uint8_t wAfter;
  } cases[] = {{"18F2A64", 0x22}, {"18F4X128", 0x11}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.chip);
    device(k.chip);
    Code c;
    c << goto_(0x100);
    c << NOP << NOP;
    if (sim.s_dev->d_ivtBaseL)  // table entries of IRQ 0 (INT0) and 2 (TMR1)
      c << uint16_t(0x200 >> 2) << uint16_t(0) << uint16_t(0x300 >> 2);
    else  // vectors 0x08 and 0x18
      c << goto_(0x200) << NOP << NOP << NOP << NOP << NOP << NOP << goto_(0x300);
    load(c);
    sim_loadWords(sim, 0x100,
                  {lit(MOVLW, 0x11), fba(BSF, RCON, 7), fba(BSF, PIE1, 0), fba(BCF, IPR1, 0),
                   fba(BSF, INTCON, 4), fba(BSF, INTCON, 6), fba(BSF, INTCON, 7), bra(-1)});
    sim_loadWords(sim, 0x200,
                  {lit(MOVLW, 0x33), fa(MOVWF, 0x41), fba(BCF, INTCON, 1), retfie(true)});
    sim_loadWords(sim, 0x300,
                  {lit(MOVLW, 0x22), NOP, NOP, NOP, NOP, NOP, NOP, NOP, NOP, fa(MOVWF, 0x40),
                   fba(BCF, PIR1, 0), retfie(true)});
    raise(20, PIR1, 0);
    raise(26, INTCON, 1);
    EXPECT_EQ(run(), SimStop::SelfLoop);
    EXPECT_EQ(peek(0x41), 0x33);
    EXPECT_EQ(peek(0x40), 0x22) << "the low handler's W survived the high one";
    EXPECT_EQ(w(), k.wAfter);
  }
}

class VectorTable : public Interrupts {
 protected:
  // The 18F4X128 with TMR1 (IRQ 2) requesting at high priority.
  void requestTmr1(bool lowPriority = false) {
    poke(sfr(PIE1), 0x01);
    poke(sfr(PIR1), 0x01);
    if (lowPriority) {
      poke(sfr(RCON), 0x80);
      poke(sfr(IPR1), 0xFE);
    }
    poke(sfr(INTCON), GIEH | GIEL);
  }
  // A source of the test's own: flag bit 0 and enable bit 1 of 0x3F00.
  void addSource(int irq) {
    SimIrqSource extra;
    extra.iq_name = "EXTRA";
    extra.iq_flagAddr = extra.iq_enableAddr = 0x3F00;
    extra.iq_flagBit = 0;
    extra.iq_enableBit = 1;
    extra.iq_irq = irq;
    sim.s_sources.push_back(extra);
  }
};

TEST_F(VectorTable, EntriesHoldTheHandlerAddressShiftedRight) {
  device("18F4X128");
  load(Code() << bra(-1));
  sim_loadWords(sim, 0x08, {0x0100, 0x0000, uint16_t(0x1234 >> 2)});
  requestTmr1();
  EXPECT_EQ(sim_step(sim), SimStop::None);
  EXPECT_EQ(sim.s_pc, 0x1234u);
  EXPECT_EQ(peek("INTCON1"), 0x80) << "the high level is in service";
  sim_loadWords(sim, 0x1234, {retfie(false)});
  EXPECT_EQ(sim_step(sim), SimStop::None);
  EXPECT_EQ(peek("INTCON1"), 0x00);
  EXPECT_EQ(sim.s_pc, 0u);
}

TEST_F(VectorTable, BaseFromIvtbase) {
  device("18F4X128");
  load(Code() << bra(-1));
  sim_loadWords(sim, 0x2000 + 2 * 2, {uint16_t(0x4000 >> 2)});
  poke("IVTBASEL", 0x00);
  poke("IVTBASEH", 0x20);
  requestTmr1();
  sim_step(sim);
  EXPECT_EQ(sim.s_pc, 0x4000u);
}

TEST_F(VectorTable, LowerIrqFirstAmongEquals) {
  // A source added after TX1 (IRQ 4) but with IRQ 3 wins over it.
  device("18F4X128");
  addSource(3);
  load(Code() << bra(-1));
  sim_loadWords(sim, 0x08 + 2 * 3, {uint16_t(0x500 >> 2), uint16_t(0x600 >> 2)});
  poke(0x3F00, 0x03);
  poke(sfr(PIE1), 0x10);
  poke(sfr(PIR1), 0x10);
  poke(sfr(INTCON), GIEH | GIEL);
  sim_step(sim);
  EXPECT_EQ(sim.s_pc, 0x500u);
}

TEST_F(VectorTable, TwoVectorsWhenTheTableIsOff) {
  struct Case {
    const char *name;
    std::optional<bool> mvec;
    std::optional<uint8_t> config1l;
    bool low;
    uint32_t base;
    uint32_t vector;
  } cases[] = {
      {"off by the simulation", false, std::nullopt, false, 0x08, 0x08},
      {"off by CONFIG1L", std::nullopt, 0xFE, false, 0x08, 0x08},
      {"low priority at base + 0x10", false, std::nullopt, true, 0x08, 0x18},
      {"moved base", false, std::nullopt, true, 0x3000, 0x3010},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    device("18F4X128");
    sim.s_mvecSet = c.mvec;
    if (c.config1l) sim.s_otherMem[0x300000] = *c.config1l;
    load(Code() << bra(-1));
    poke("IVTBASEH", uint8_t(c.base >> 8));
    poke("IVTBASEL", uint8_t(c.base));
    requestTmr1(c.low);
    sim_step(sim);
    EXPECT_EQ(sim.s_pc, c.vector);
    EXPECT_EQ(peek("INTCON1"), c.low ? 0x40 : 0x80);
  }
}

TEST_F(VectorTable, ASourceWithoutEntryStops) {
  device("18F4X128");
  addSource(-1);
  load(Code() << bra(-1));
  poke(0x3F00, 0x03);
  poke(sfr(INTCON), GIEH);
  EXPECT_EQ(sim_step(sim), SimStop::NoVector);
}

}  // namespace

// lkpsect: psects, classes, memory spaces and segments.
//
// Every module contributes pieces to psects; the pieces of one psect name
// are joined one after the other (overlaid for an OVRLD psect).  A class is
// a set of address ranges (-A) into which psects are placed; a segment is a
// run of placed psects contiguous in load addresses that shares a selector.
// This module merges the psect records of the object files (PSECT, XPSECT,
// PSECTLIM, PSECTBOUND, SPACEBASE), measures each module's contribution
// (TEXT in passes 1 and 2, END), handles the class options (-A, -D, -S, -C)
// and keeps the segment table.
#ifndef ZV_LKPSECT_H
#define ZV_LKPSECT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lkrecords.h"

struct LinkSegment {
  uint32_t sg_length = 0;  // bytes
  uint32_t sg_load = 0;
  uint32_t sg_link = 0;
  uint32_t sg_zero = 0;
  std::string sg_name;
  uint32_t sg_selector = 0;
  std::string sg_class;  // empty when none
  uint8_t sg_space = 0;
  uint8_t sg_delta = 1;
  uint32_t sg_seq = 0;
};

struct SpaceBase {
  uint8_t space = 0;
  uint32_t address = 0;
};

struct LinkPsects {
  std::vector<LinkPsect *> list;     // every psect and class record, in order of creation
  std::vector<LinkPsect *> classes;  // classes in the order of their first -A range
  std::vector<std::pair<std::string, std::string>> classOptions;  // -C<psect>=<class>
  std::vector<std::string> pnames;  // names the -P options mention, sorted
  std::vector<LinkSegment> segments;
  std::vector<SpaceBase>
      spaceBases;            // lowest SPACEBASE address per space, in order of first record
  bool deltasGiven = false;  // a -D<class>=<delta> option was given
  // What the current TEXT record contributed, for the relocation pass.
  LinkSym *textPsect = nullptr;
  uint32_t textDataLength = 0;
};
extern LinkPsects lk_ps;

// A new psect record owned by a name, appended to the list.
LinkPsect *psect_newRecord(LinkSym *owner, uint8_t scale);

// The offset of the current module's piece of a psect: ps_total, 0 for an
// OVRLD psect.
uint32_t psect_moduleOffset(const LinkSym *psectName);

// The space base of a space, or false.
bool psect_spaceBase(uint8_t space, uint32_t &address);

// Record handlers.
void psect_record();
void xpsect_record();
void psectlim_record();
void psectbound_record();
void spacebase_record();
void text_pass1();
void end_pass1();
void end_pass2();

// The TEXT record's contribution (pass 1 and the first step of pass 2);
// false when the record is malformed.  Gives the decoded record.
bool text_contribution(ObjText &text);
// Ends a module's contributions: each psect's ps_size is added to ps_total.
void psect_addContributions();

// Option handlers.
void class_ranges_option(const char *spec);  // -A<class>=<ranges>
void class_delta_option(const char *spec);   // -D<class>=<delta>
void class_limit_option(const char *spec);   // -S<class>=<size>,<reloc>,<limit>
void psect_class_option(const char *spec);   // -C<psect>=<class>
void pnames_collect();
bool pnames_contains(const std::string &name);

// Segments.
uint32_t segment_selector(uint32_t index, const LinkPsect *ps, uint32_t load, uint32_t link);
// A new segment of a placed psect: its bytes, addresses, selector (its own
// or the computed one), class, space and delta.
LinkSegment segment_of(const LinkPsect *ps);
void new_segment(const LinkSegment &segment, LinkPsect *ps);
void assign_segment(LinkPsect *ps);
void write_segments();

#endif

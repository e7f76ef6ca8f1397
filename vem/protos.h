// protos: the prototype listing of function definitions, the C form of
// types and the English type descriptions that follow some messages.
#ifndef VEM_PROTOS_H
#define VEM_PROTOS_H

#include <cstdio>

struct param_list;
struct type_record;

// The listing (-P/-p); NULL when none is written.  With protos_old_style
// (-P) functions without a prototype list are listed in the old style.
extern FILE *protos_file;
extern bool protos_old_style;
// The listing's file named by -P/-p, opened with the run's other outputs
// (protos_open); NULL when none is named.
extern const char *protos_name;

// Opens the listing named by -P/-p; one that cannot be opened is reported
// and the run goes on without it.
void protos_open(void);

// Finishes the parameters of the function being defined, checks them
// against its prototype and writes its listing line.
void print_declaration(void);

// C forms, written to the listing.
void print_c_type(const type_record *tp);
void print_c_declarator_suffix(const type_record *tp);
void print_c_type_full(const type_record *tp);
void print_c_params(const param_list *pl);

// The same C forms on any stream.
void fprint_c_type(FILE *f, const type_record *tp);
void fprint_c_declarator_suffix(FILE *f, const type_record *tp);

// The warning threshold in force (the descriptions that follow some
// messages are printed only below certain levels).
int current_warning_level(void);

// Descriptions on standard error, continuing the message just reported.
void describe_type(const type_record *tp);
void report_type_pair(const type_record *a, const type_record *b, const char *separator);
void report_not_type(const type_record *tp);

#endif

/*
 * Quoted names are sought beside the includer first, so "a.h" here leads to b.h, not to inc_a.
 */
#include "a.h"
#include <s.h>
#include "a.h"
#include "sp ace.h"
#warning hidden in dependency runs
int main;

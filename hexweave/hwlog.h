// hwlog: hexweave's log file (-LOGFILE): the searches, the use of every
// address, the data size, the checksums and the memory map.
#ifndef HEXWEAVE_HWLOG_H
#define HEXWEAVE_HWLOG_H

#include <cstdio>
#include <string>

// Creates the log with its heading (fatal 378 when it cannot be created).
void hw_logCreate(void);
// The results of the searches.
void hw_logFinds(void);
// The sections written after the output: memory usage, data size,
// checksum reports and the memory map.
void hw_logClose(void);

// The memory usage and memory map sections as text (for tests).
std::string hw_memoryUsageText(void);
std::string hw_memoryMapText(void);

#endif

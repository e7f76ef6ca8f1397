/* __zv_size.h: size_t and NULL, for the headers that declare them. */
#ifndef __ZV_SIZE_H
#define __ZV_SIZE_H

typedef unsigned int size_t;

#ifndef NULL
#define NULL ((void *)0)
#endif

#endif

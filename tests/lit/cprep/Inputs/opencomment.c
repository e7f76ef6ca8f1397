/*
 * The header ends inside a comment; whether "hidden" is output depends on the comment running on
 * into this file.
 */
#include "inc/open.h"
hidden */ after

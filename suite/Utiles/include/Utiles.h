// Utiles: the command-line splitter of the subordinate window modules.
#pragma once

#include "bv_export.h"

// Splits a UTF-16 command line into its arguments and returns them as a
// null-terminated list of UTF-16 strings, all in ONE block (the pointers
// first, the texts after them) that the caller releases with a single
// `delete[] lista`. Rules:
//   - blanks (space, tab, CR, LF) separate arguments; runs of blanks count as one;
//   - a double quote starts or ends a quoted part, in which blanks are kept;
//     inside a quoted part "" stands for one quote character;
//   - quoted and plain parts that touch form one argument (a"b c"d is "ab cd");
//     "" alone is an empty argument;
//   - every other character, the backslash included, is taken as it is.
// An empty or all-blank line gives a list with no argument (one null entry).
// NULL when `linea` is NULL or the block cannot be allocated.
BV_EXPORT char16_t** split_cmdline(const char16_t* linea);

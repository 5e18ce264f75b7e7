// BVcrt paths, directories, directory search and file copy, on UTF-16 paths.
// Input paths may use '/' or '\\' as separators; paths produced use '/'. On
// disk a path is the UTF-8 of its UTF-16 text. Output buffers are bounded by
// their capacity in char16_t units, terminator included: a path that does not
// fit is an error (status 1 and an empty output), never an overflow.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"

// Capacity to give path buffers: long enough for any Linux path (PATH_MAX),
// unlike the 260 units of the suite's original buffers.
inline constexpr size_t kBvRutaMax = 4096;

// Path of `path` relative to the directory of `base` (the part of base up to
// its last separator; a base ending with a separator is itself a directory),
// lexically: both are normalised ("." and ".." resolved, repeated separators
// merged) and compared component by component (case-sensitive), giving "../"
// steps where needed ("sub/file.txt", "../x/file.txt", "file.txt"). Empty
// output when there is none: either text is not absolute or is empty.
// Returns 0 (output written, possibly empty) or 1 (the result does not fit:
// output empty).
BV_EXPORT int relative_path16(char16_t* out, size_t capacidad, const char16_t* base, const char16_t* path);
// Directory part of path: everything up to and including its last separator
// (so a file name can be appended at *fin), "" when path has no separator.
// Separators are written as '/'. *fin (fin may be NULL) = address of the
// terminator. Returns 0, or 1 when it does not fit (out empty, *fin = out).
BV_EXPORT int remove_filename(char16_t* out, size_t capacidad, const char16_t* path, char16_t** fin);
// Parent directory in place: a trailing separator is dropped, then the last
// component, keeping the separator before it ("/a/b/c/" and "/a/b/c" ->
// "/a/b/"; "/a/" -> "/"; "/" stays; "name" -> ""). Separators become '/'.
// Returns the address of the new terminator (NULL for a NULL path).
BV_EXPORT char16_t* path_go_back16(char16_t* path);
// Absolute path of `text`: text as is when already absolute, else base_dir
// (absolute; a missing final separator is supplied) followed by text; then
// normalised lexically ("." and ".." resolved, separators '/'; ".." never
// climbs above the root). The result ends with '/' when text is empty or
// ends with a separator, "." or "..". *longitud (may be NULL) = its length in
// units. Returns 0, 1 when it does not fit (out empty, *longitud 0), 2 when
// text is relative and base_dir is not absolute (out empty).
BV_EXPORT int make_from_currentpath16(char16_t* out, size_t capacidad, const char16_t* base_dir,
                                      const char16_t* text, size_t* longitud);
// Creates one directory level (mode 0777 before umask). Returns 0 when it was
// created or already is a directory, 1 otherwise (parent missing, a file of
// that name, no permission...).
BV_EXPORT int BVCreateDirectory16(const char16_t* path);
// What a path names (following symbolic links): 0 nothing (or NULL/empty
// path), 1 an existing regular file, 2 a directory, 3 something else (device,
// fifo, socket).
BV_EXPORT int fileclass16(const char16_t* path);
// Copies src onto dst, replacing dst if it exists (content only; dst gets the
// default mode). Returns 0 on success, 1 on failure (src missing, dst not
// writable, write error). dst is written as every output stream is, complete
// or nothing (toopen_mixed): a failed copy leaves no partial dst behind and an
// existing dst as it was. NOTE: 0 is success, unlike the BOOL it replaces.
BV_EXPORT int BVCopyFile16(const char16_t* src, const char16_t* dst);
// Puts the file src in place of dst (a rename: dst replaced when it exists,
// in one step on the same file system, so a reader of dst sees the old or the
// new file, never a part). Returns 0 on success, 1 on failure (src left as it was).
BV_EXPORT int BVMoveFile16(const char16_t* src, const char16_t* dst);
// Removes the file (not a directory). Returns 0 when removed, 1 otherwise.
BV_EXPORT int BVDeleteFile16(const char16_t* path);
// 1 when both paths name the same existing file (the same device and inode,
// symbolic links followed, so two spellings of one file are recognised), 0
// otherwise (either missing, NULL or empty).
BV_EXPORT int BVSameFile16(const char16_t* a, const char16_t* b);

// Directory search. The pattern is a directory part (up to the last
// separator; none = the current directory) and a name pattern with '*' (any
// run, also empty) and '?' (one code point), matched case-insensitively
// (ASCII and Latin-1 letters). Matches are every entry of the directory
// except "." and ".." (files and subdirectories alike), returned in a fixed
// order: ascending by the bytes of their UTF-8 names. Names returned are the
// bare entry names, without the directory.
typedef struct BusquedaFicheros BusquedaFicheros;
// NULL when the directory cannot be read or memory fails; otherwise a handle
// to give to findnextfile16 and findnextfile_end16 (even with no match).
BV_EXPORT BusquedaFicheros* findnextfile_start16(const char16_t* pattern);
// Next match into out: returns 1 (a name written), 0 (no more matches; out
// empty), -1 (the name does not fit: out empty, the match is skipped).
// A NULL handle returns 0.
BV_EXPORT int findnextfile16(BusquedaFicheros* h, char16_t* out, size_t capacidad);
// Ends the search; NULL is accepted.
BV_EXPORT void findnextfile_end16(BusquedaFicheros* h);

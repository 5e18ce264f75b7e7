// Marks an extern "C" export of a shared library. Everything else a library
// holds is hidden, so the copies of the common helpers in several libraries
// never interpose each other.
#pragma once

#if defined(__cplusplus)
#define BV_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define BV_EXPORT __attribute__((visibility("default")))
#endif

// Marks a class whose members and type information leave the library (a host
// may dynamic_cast to it across the library boundary).
#define BV_CLASE_EXPORTADA __attribute__((visibility("default")))

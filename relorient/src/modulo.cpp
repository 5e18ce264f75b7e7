// Placeholder translation unit of the relorient library.

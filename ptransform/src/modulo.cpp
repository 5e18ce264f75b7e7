// Placeholder translation unit of the ptransform library.

// Placeholder translation unit of the geometry kernel library.

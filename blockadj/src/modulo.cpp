// Placeholder translation unit of the blockadj library.

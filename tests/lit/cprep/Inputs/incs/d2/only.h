/* Stands in d2 but not in d1, so a search must reach d2. */
d2_only

// vector: not yet written

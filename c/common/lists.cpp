// lists: not yet written

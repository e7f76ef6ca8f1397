// ptrset: not yet written

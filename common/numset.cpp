// numset: not yet written

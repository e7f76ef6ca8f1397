// hash: not yet written

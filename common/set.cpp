// set: not yet written

// pointers: not yet written

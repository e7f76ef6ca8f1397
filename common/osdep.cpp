// osdep: not yet written

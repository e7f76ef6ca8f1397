// registry: not yet written

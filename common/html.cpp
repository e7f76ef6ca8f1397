// html: not yet written

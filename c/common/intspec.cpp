// intspec: not yet written

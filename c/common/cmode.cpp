// cmode: not yet written

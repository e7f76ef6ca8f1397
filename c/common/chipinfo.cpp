// chipinfo: not yet written

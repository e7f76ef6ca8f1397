// cfgdata: not yet written
